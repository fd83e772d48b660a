#pragma once

#include <QList>
#include <QString>

namespace korvalen {

struct FilePatch
{
    QString path; // the new-side path of the section
    QString patch; // from the first "@@" line (or git's binary notice), trimmed
};

// Splits a whole unified diff into one patch per file, in the order of the diff; a later
// section for the same path replaces the earlier one in its place. Bitbucket's file lists carry
// no patches, so its clients fill them from this.
QList<FilePatch> _parseDiffToPatches(const QString &diff);

} // namespace korvalen
