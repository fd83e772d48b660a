#include "core/utils/diff_parser.h"

#include <QTest>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

namespace {

// "kind old new position |content|" with "-" for an absent number; kinds H A D C.
QStringList describe(const ParsedPatch &lines)
{
    QStringList out;
    for (const DiffLine &line : lines) {
        const char kind = "HADC"[static_cast<int>(line.type())];
        const auto number = [](std::optional<int> n) { return n ? QString::number(*n) : u"-"_s; };
        out << u"%1 %2 %3 %4 |%5|"_s.arg(QLatin1Char(kind))
                   .arg(number(line.oldLineNumber()), number(line.newLineNumber()))
                   .arg(line.position())
                   .arg(line.content());
    }
    return out;
}

} // namespace

class TestDiffParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsePatch_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("header with counts and section text")
            << u"@@ -10,7 +12,8 @@ void main()\n same"_s
            << QStringList{u"H - - 1 |@@ -10,7 +12,8 @@ void main()|"_s, u"C 10 12 2 |same|"_s};
        QTest::newRow("ranges without counts") << u"@@ -1 +1 @@\n x"_s
                                               << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"C 1 1 2 |x|"_s};
        QTest::newRow("deletion, addition, context")
            << u"@@ -1,2 +1,2 @@\n-A\n+B\n C"_s
            << QStringList{u"H - - 1 |@@ -1,2 +1,2 @@|"_s, u"D 1 - 2 |A|"_s, u"A - 1 3 |B|"_s, u"C 2 2 4 |C|"_s};
        QTest::newRow("no-newline marker after a deletion")
            << u"@@ -1 +1 @@\n-old\n\\ No newline at end of file\n+new"_s
            << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"D 1 - 2 |old|"_s, u"A - 1 4 |new|"_s};
        QTest::newRow("no-newline marker after an addition")
            << u"@@ -1 +1 @@\n-old\n+new\n\\ No newline at end of file"_s
            << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"D 1 - 2 |old|"_s, u"A - 1 3 |new|"_s};
        QTest::newRow("trailing line break gives an empty context line")
            << u"@@ -3 +4 @@\n x\n"_s
            << QStringList{u"H - - 1 |@@ -3 +4 @@|"_s, u"C 3 4 2 |x|"_s, u"C 4 5 3 ||"_s};
        QTest::newRow("lines before the first header count from 0")
            << u" a\n+b"_s << QStringList{u"C 0 0 1 |a|"_s, u"A - 1 2 |b|"_s};
        QTest::newRow("unmatched @@ line keeps the counters")
            << u"@@ -5 +6 @@\n x\n@@ nonsense @@\n y"_s
            << QStringList{u"H - - 1 |@@ -5 +6 @@|"_s, u"C 5 6 2 |x|"_s, u"H - - 3 |@@ nonsense @@|"_s,
                           u"C 6 7 4 |y|"_s};
        QTest::newRow("header found later in the line") << u"@@@ -7,2 +9,3 @@@\n x"_s
                                                        << QStringList{u"H - - 1 |@@@ -7,2 +9,3 @@@|"_s, u"C 7 9 2 |x|"_s};
        QTest::newRow("deleted line starting with two dashes and a blank")
            << u"@@ -1 +0,0 @@\n--- not a file header"_s
            << QStringList{u"H - - 1 |@@ -1 +0,0 @@|"_s, u"D 1 - 2 |-- not a file header|"_s};
        QTest::newRow("added line starting with two pluses") << u"@@ -0,0 +1 @@\n+++x"_s
                                                             << QStringList{u"H - - 1 |@@ -0,0 +1 @@|"_s, u"A - 1 2 |++x|"_s};
        QTest::newRow("CRLF line ends keep the carriage return")
            << u"@@ -1 +1 @@\r\n-a\r\n+b\r\n"_s
            << QStringList{u"H - - 1 |@@ -1 +1 @@\r|"_s, u"D 1 - 2 |a\r|"_s, u"A - 1 3 |b\r|"_s, u"C 2 2 4 ||"_s};
        QTest::newRow("carriage return inside a line") << u"@@ -1 +1 @@\n+a\rb"_s
                                                       << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"A - 1 2 |a\rb|"_s};
        QTest::newRow("binary-file notice is skipped")
            << u"Binary files a/logo.png and b/logo.png differ"_s << QStringList{};
        QTest::newRow("deleted file") << u"@@ -1,2 +0,0 @@\n-one\n-two"_s
                                      << QStringList{u"H - - 1 |@@ -1,2 +0,0 @@|"_s, u"D 1 - 2 |one|"_s, u"D 2 - 3 |two|"_s};
        QTest::newRow("start too large for a number is not understood")
            << u"@@ -99999999999 +1 @@\n x"_s << QStringList{u"H - - 1 |@@ -99999999999 +1 @@|"_s, u"C 0 0 2 |x|"_s};
        QTest::newRow("numbering stops at the largest number instead of overflowing")
            << u"@@ -2147483647,2 +2147483647,2 @@\n a\n-b\n+c"_s
            << QStringList{u"H - - 1 |@@ -2147483647,2 +2147483647,2 @@|"_s, u"C 2147483647 2147483647 2 |a|"_s,
                           u"D 2147483647 - 3 |b|"_s, u"A - 2147483647 4 |c|"_s};
        QTest::newRow("halves of other characters are not line breaks")
            << u"@@ -1 +1 @@\n+\u010A\u0A0A\u0AFF\n-\u0A00"_s
            << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"A - 1 2 |\u010A\u0A0A\u0AFF|"_s, u"D 1 - 3 |\u0A00|"_s};
        QTest::newRow("lines longer than one scan step")
            << u"@@ -1 +1 @@\n+"_s + QString(100, u'x') + u"\n\n-"_s + QString(70, u'y')
            << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"A - 1 2 |"_s + QString(100, u'x') + u"|"_s,
                           u"C 1 2 3 ||"_s, u"D 2 - 4 |"_s + QString(70, u'y') + u"|"_s};
        QTest::newRow("only line breaks") << u"\n\n"_s
                                          << QStringList{u"C 0 0 1 ||"_s, u"C 1 1 2 ||"_s, u"C 2 2 3 ||"_s};
        QTest::newRow("second hunk renumbers")
            << u"@@ -1 +1 @@\n-a\n@@ -20,2 +20,2 @@\n b"_s
            << QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"D 1 - 2 |a|"_s, u"H - - 3 |@@ -20,2 +20,2 @@|"_s,
                           u"C 20 20 4 |b|"_s};
    }

    void parsePatch()
    {
        QFETCH(QString, patch);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(korvalen::parsePatch(patch)), expected);
    }

    void additionLineNumbersOfAPatch()
    {
        QCOMPARE(additionLineNumbers(QString()), QSet<int>{});
        QCOMPARE(additionLineNumbers(u"@@ -1,2 +1,3 @@\n a\n+b\n+c\n-d"_s), (QSet<int>{2, 3}));
    }

    void fullContext_data()
    {
        QTest::addColumn<std::optional<QString>>("content");
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QList<FullContextLine>>("expected");

        QTest::newRow("no content") << std::optional<QString>() << u"@@ -1 +1 @@\n+x"_s << QList<FullContextLine>{};
        QTest::newRow("line 2 added") << std::optional<QString>(u"a\nb\nc"_s) << u"@@ -1,2 +1,3 @@\n a\n+b\n c"_s
                                      << QList<FullContextLine>{{1, u"a"_s, false}, {2, u"b"_s, true}, {3, u"c"_s, false}};
        QTest::newRow("trailing break numbers an empty last line")
            << std::optional<QString>(u"x\n"_s) << QString()
            << QList<FullContextLine>{{1, u"x"_s, false}, {2, QString(), false}};
    }

    void fullContext()
    {
        QFETCH(std::optional<QString>, content);
        QFETCH(QString, patch);
        QFETCH(QList<FullContextLine>, expected);
        QCOMPARE(fullContextLines(content, patch), expected);
    }

    void linesOutliveTheirPatch()
    {
        ParsedPatch lines;
        {
            QString patch = QString::fromLatin1("@@ -1 +1 @@\n+kept"); // on the heap, unlike a literal
            lines = korvalen::parsePatch(patch);
            patch.fill(u'x'); // detaches: the lines keep the text they were parsed from
        }
        QCOMPARE(lines[1].content(), u"kept"_s);
        QCOMPARE(lines.text(), u"@@ -1 +1 @@\n+kept"_s);
    }

    void copiesShareLinesThatOutliveTheOriginal()
    {
        ParsedPatch copy;
        {
            const ParsedPatch original = korvalen::parsePatch(QString::fromLatin1("@@ -1 +1 @@\n-gone\n+here"));
            copy = original;
            QCOMPARE(copy[2].contentView().data(), original[2].contentView().data());
        }
        QCOMPARE(describe(copy), (QStringList{u"H - - 1 |@@ -1 +1 @@|"_s, u"D 1 - 2 |gone|"_s, u"A - 1 3 |here|"_s}));
    }

    void emptyPatchIsAnEmptyContainer()
    {
        const ParsedPatch none;
        QVERIFY(none.isEmpty());
        QCOMPARE(none.begin(), none.end());
        QVERIFY(korvalen::parsePatch(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDiffParser)
#include "tst_diff_parser.moc"
