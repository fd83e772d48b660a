#include "core/services/platforms/bitbucket_diff.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace korvalen {

class TestBitbucketDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data();
    void split();
};

using Patches = QList<std::pair<QString, QString>>;

void TestBitbucketDiff::split_data()
{
    QTest::addColumn<QString>("diff");
    QTest::addColumn<Patches>("patches");

    QTest::newRow("rename keeps the hunks under the new path")
        << u"diff --git a/src/old.h b/src/new.h\n"
           "similarity index 90%\n"
           "rename from src/old.h\n"
           "rename to src/new.h\n"
           "index 1111111..2222222 100644\n"
           "--- a/src/old.h\n"
           "+++ b/src/new.h\n"
           "@@ -1,2 +1,2 @@\n"
           "-int a;\n"
           "+int b;\n"
           " int c;\n"_s
        << Patches{{u"src/new.h"_s, u"@@ -1,2 +1,2 @@\n-int a;\n+int b;\n int c;"_s}};
    QTest::newRow("binary notice is the patch")
        << u"diff --git a/logo.png b/logo.png\n"
           "new file mode 100644\n"
           "index 0000000..3333333\n"
           "Binary files /dev/null and b/logo.png differ\n"_s
        << Patches{{u"logo.png"_s, u"Binary files /dev/null and b/logo.png differ"_s}};
    QTest::newRow("a new path holding \" b/\" goes by the last one") << u"diff --git a/x b/y b/z.txt b/x b/y b/z.txt\n"
                                                                        "--- a/x b/y b/z.txt\n"
                                                                        "+++ b/x b/y b/z.txt\n"
                                                                        "@@ -1 +1 @@\n"
                                                                        "-1\n"
                                                                        "+2\n"_s
                                                                     << Patches{{u"z.txt"_s, u"@@ -1 +1 @@\n-1\n+2"_s}};
    QTest::newRow("several files in diff order; empty lines and trailing blanks")
        << u"diff --git a/b.txt b/b.txt\n"
           "--- a/b.txt\n"
           "+++ b/b.txt\n"
           "@@ -1,3 +1,3 @@\n"
           " one\n"
           "\n"
           "-two\n"
           "+2\n"
           "\n"
           "diff --git a/a.txt b/a.txt\n"
           "deleted file mode 100644\n"
           "--- a/a.txt\n"
           "+++ /dev/null\n"
           "@@ -1 +0,0 @@\n"
           "-gone\n"_s
        << Patches{{u"b.txt"_s, u"@@ -1,3 +1,3 @@\n one\n\n-two\n+2"_s}, {u"a.txt"_s, u"@@ -1 +0,0 @@\n-gone"_s}};
    QTest::newRow("a later section replaces the earlier one in its place")
        << u"diff --git a/a b/a\n@@ -1 +1 @@\n-1\n+2\n"
           "diff --git a/b b/b\n@@ -1 +1 @@\n-3\n+4\n"
           "diff --git a/a b/a\n@@ -5 +5 @@\n-5\n+6\n"_s
        << Patches{{u"a"_s, u"@@ -5 +5 @@\n-5\n+6"_s}, {u"b"_s, u"@@ -1 +1 @@\n-3\n+4"_s}};
    QTest::newRow("text before the first section is ignored")
        << u"From abc\nSubject: x\n\ndiff --git a/a b/a\n@@ -1 +1 @@\n-1\n+2"_s
        << Patches{{u"a"_s, u"@@ -1 +1 @@\n-1\n+2"_s}};
    QTest::newRow("a section of headers only stores nothing")
        << u"diff --git a/m b/m\nold mode 100644\nnew mode 100755\n"_s << Patches{};
    QTest::newRow("empty") << QString() << Patches{};
}

void TestBitbucketDiff::split()
{
    QFETCH(QString, diff);
    QFETCH(Patches, patches);

    Patches actual;
    for (const FilePatch &each : _parseDiffToPatches(diff))
        actual.append({each.path, each.patch});
    QCOMPARE(actual, patches);
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestBitbucketDiff)
#include "tst_bitbucket_diff.moc"
