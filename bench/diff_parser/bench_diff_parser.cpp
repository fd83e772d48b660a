// Diff-parser throughput on a large unified diff made in a temporary git repository, checked
// against `git diff --numstat`.
//   bench_diff_parser [files] [lines-per-file]

#include "core/utils/diff_parser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray git(const QString &repo, const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(repo);
    process.start(u"git"_s, args);
    process.waitForFinished(-1);
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "git %s failed: %s\n", qPrintable(args.join(u' ')), process.readAllStandardError().constData());
        std::exit(1);
    }
    return process.readAllStandardOutput();
}

void writeFile(const QString &path, int lines, int variant)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        const bool changed = variant == 1 && i % 23 == 7;
        text += changed ? "    value = compute(input, " + QByteArray::number(i) + ") * factor + offset; // changed\n"
                        : "    value = compute(input, " + QByteArray::number(i) + ") + offset; // line of code\n";
        if (variant == 1 && i % 97 == 50)
            text += "    log(\"inserted line\", " + QByteArray::number(i) + ");\n";
    }
    file.write(text);
}

struct Counts
{
    int added = 0;
    int deleted = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 400;
    const int linesPerFile = argc > 2 ? std::atoi(argv[2]) : 6000;

    QTemporaryDir dir;
    const QString repo = dir.path();
    git(repo, {u"init"_s, u"-q"_s});
    git(repo, {u"config"_s, u"user.email"_s, u"bench@example.com"_s});
    git(repo, {u"config"_s, u"user.name"_s, u"Bench"_s});
    for (int f = 0; f < files; ++f)
        writeFile(repo + u"/file%1.cpp"_s.arg(f), linesPerFile, 0);
    git(repo, {u"add"_s, u"."_s});
    git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"base"_s});
    for (int f = 0; f < files; ++f)
        writeFile(repo + u"/file%1.cpp"_s.arg(f), linesPerFile, 1);

    const QByteArray diff = git(repo, {u"diff"_s, u"--no-color"_s});
    const QByteArray numstat = git(repo, {u"diff"_s, u"--numstat"_s});

    // One patch per file, its hunks only, as the platforms and the staged-changes reader give them.
    QElapsedTimer timer;
    timer.start();
    const QString text = QString::fromUtf8(diff);
    const qint64 decodeNs = timer.nsecsElapsed();
    QList<QString> patches;
    QList<QString> names;
    for (qsizetype at = text.indexOf(u"diff --git "_s); at >= 0;) {
        const qsizetype next = text.indexOf(u"\ndiff --git "_s, at);
        const QStringView section = QStringView(text).mid(at, (next < 0 ? text.size() : next + 1) - at);
        const qsizetype nameStart = section.indexOf(u" b/"_s) + 3;
        names << section.mid(nameStart, section.indexOf(u'\n') - nameStart).toString();
        qsizetype hunk = section.indexOf(u"\n@@"_s);
        QString patch = hunk < 0 ? QString() : section.mid(hunk + 1).toString();
        if (patch.endsWith(u'\n'))
            patch.chop(1);
        patches << patch;
        at = next < 0 ? -1 : next + 1;
    }

    qint64 parseNs = 0;
    qint64 hunks = 0;
    QHash<QString, Counts> counts;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        timer.restart();
        for (qsizetype i = 0; i < patches.size(); ++i) {
            const ParsedPatch lines = parsePatch(patches[i]);
            if (round == 0) {
                Counts &c = counts[names[i]];
                for (const DiffLine &line : lines) {
                    c.added += line.type() == DiffLineType::addition;
                    c.deleted += line.type() == DiffLineType::deletion;
                    hunks += line.type() == DiffLineType::header;
                }
            }
        }
        const qint64 ns = timer.nsecsElapsed();
        parseNs = round == 0 ? ns : std::min(parseNs, ns);
    }

    int mismatches = 0;
    for (const QByteArray &row : numstat.split('\n')) {
        const QList<QByteArray> cols = row.split('\t');
        if (cols.size() != 3)
            continue;
        const Counts c = counts.value(QString::fromUtf8(cols[2]));
        if (c.added != cols[0].toInt() || c.deleted != cols[1].toInt())
            ++mismatches;
    }

    const double mb = diff.size() / 1e6;
    std::printf("diff: %.1f MB, %lld files, %lld hunks\n", mb, static_cast<long long>(patches.size()),
                static_cast<long long>(hunks));
    std::printf("parsePatch: %.0f MB/s (best of %d; %.1f ms)\n", mb / (parseNs / 1e9), rounds, parseNs / 1e6);
    std::printf("with UTF-8 decoding: %.0f MB/s\n", mb / ((parseNs + decodeNs) / 1e9));
    std::printf("numstat: %s\n", mismatches == 0 ? "identical" : qPrintable(u"%1 files differ"_s.arg(mismatches)));
    return mismatches == 0 ? 0 : 1;
}
