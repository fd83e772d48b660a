'use strict';
// Keeps uploaded files (avatars) in a folder: the stock files adapter needs MongoDB's GridFS.

const fs = require('node:fs/promises');
const path = require('node:path');

class FolderFilesAdapter {
  constructor(dir) {
    this.dir = dir;
  }

  // Parse validates names, but a name never leaves the folder whatever it holds.
  pathOf(filename) {
    return path.join(this.dir, encodeURIComponent(path.basename(String(filename))));
  }

  async createFile(filename, data) {
    await fs.mkdir(this.dir, { recursive: true });
    await fs.writeFile(this.pathOf(filename), data);
  }

  async deleteFile(filename) {
    await fs.rm(this.pathOf(filename), { force: true });
  }

  async getFileData(filename) {
    return fs.readFile(this.pathOf(filename));
  }

  getFileLocation(config, filename) {
    return `${config.mount}/files/${config.applicationId}/${encodeURIComponent(filename)}`;
  }
}

module.exports = { FolderFilesAdapter };
