#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The manual page and the shell completion are made from the command table;
// what is checked here is that they come out as their readers read them.
class TestCliDocs : public QObject {
    Q_OBJECT
private slots:
    void manualRendersEveryCommandAndOption();
    void completionOffersWhatTheCommandTakes_data();
    void completionOffersWhatTheCommandTakes();
};

namespace {

QByteArray run(const QString& program, const QStringList& args, QByteArray* errors = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000))
        return {};
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

} // namespace

void TestCliDocs::manualRendersEveryCommandAndOption()
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        QSKIP("groff is not installed (package groff-base)");
    QByteArray warnings;
    // -ww: every warning; an escape roff misreads shows here or as lost text.
    // -P-bcou: plain letters, without the overstrikes that make bold.
    const QByteArray text = run(groff, {QStringLiteral("-man"), QStringLiteral("-Tascii"), QStringLiteral("-ww"),
                                        QStringLiteral("-P-bcou"), QStringLiteral("-rLL=200n"), QStringLiteral(QUILLMARK_MAN_PAGE)}, &warnings);
    QVERIFY2(warnings.isEmpty(), warnings.constData());
    const QByteArray help = run(QStringLiteral(QUILLMARK_CLI_PATH), {QStringLiteral("--help")});
    QVERIFY(!help.isEmpty());
    // Every word of the help's command and option lines: "  --game DIR", "  list FILE ...".
    for (const QByteArray& line : help.split('\n')) {
        const QByteArray word = line.trimmed().split(' ').first();
        if (line.startsWith("  ") && !line.startsWith("    ") && !word.isEmpty())
            QVERIFY2(text.contains(word), word.constData());
    }
    QVERIFY(text.contains("operand, even one that begins with -."));
    QVERIFY(text.contains("control characters in a name are escaped (\\t, \\n, \\xNN, a backslash as \\\\)"));
}

void TestCliDocs::completionOffersWhatTheCommandTakes_data()
{
    QTest::addColumn<QString>("line"); // the words typed so far; the last is being completed
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("never");
    QTest::newRow("a command by its start") << "quillmark-cli exp" << QStringList{"export", "export-set", "export-all"}
                                            << QStringList{"import"};
    QTest::newRow("an option before the command, its value skipped")
        << "quillmark-cli --game /tmp im" << QStringList{"import", "import-set"} << QStringList{"export"};
    QTest::newRow("import's options only") << "quillmark-cli import F.PIX --" << QStringList{"--match", "--resize", "--help"}
                                           << QStringList{"--png", "--at", "--json"};
    QTest::newRow("palette formats") << "quillmark-cli palette - --format " << QStringList{"gpl", "act", "jasc", "png"}
                                     << QStringList{"--menu"};
    QTest::newRow("help names commands") << "quillmark-cli help ren" << QStringList{"rename"} << QStringList{"restore"};
    QTest::newRow("a number is not completed") << "quillmark-cli export F #0 x --gamma " << QStringList{} << QStringList{"--menu"};
}

void TestCliDocs::completionOffersWhatTheCommandTakes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, never);
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    QVERIFY(!bash.isEmpty());
    // As bash calls it: the words, the one under the cursor last.
    const QString script = QStringLiteral("source \"$1\"; read -ra COMP_WORDS <<< \"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=('');"
                                          "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _quillmark_cli; printf '%s\\n' \"${COMPREPLY[@]}\"");
    QByteArray errors;
    const QByteArray out = run(bash, {QStringLiteral("-c"), script, QStringLiteral("bash"), QStringLiteral(QUILLMARK_BASH_COMPLETION), line},
                               &errors);
    QVERIFY2(errors.isEmpty(), errors.constData());
    const QStringList got = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& word : offered)
        QVERIFY2(got.contains(word), qPrintable(word + QLatin1String(" not in ") + got.join(QLatin1Char(' '))));
    for (const QString& word : never)
        QVERIFY2(!got.contains(word), qPrintable(word + QLatin1String(" in ") + got.join(QLatin1Char(' '))));
    if (offered.isEmpty())
        QCOMPARE(got, QStringList());
}

QTEST_APPLESS_MAIN(TestCliDocs)
#include "tst_clidocs.moc"
