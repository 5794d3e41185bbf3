// What the user is told when scanned or pushed files could not all be made
// or saved: every reason and cause in each language. A Russian or Chinese
// message carries no English reason; the English messages read as before.

#include "common/outputTexts.h"
#include "common/sharedConstants.h"
#include "messagewords.h"

#include <QtTest>
#include <cerrno>
#include <cstring>

using namespace outputTexts;

namespace {

const QString kFolder = QStringLiteral("/home/user/scans");
const QString kFile = QStringLiteral("scan.pdf");

enum class Kind { Conversion, Uncounted, Kept, Push, IdJoin, NotProtected, OtherPassword, CancelUnanswered };

// The message of kind for item (a Reason or a Cause) in language.
QString message(Kind kind, int item, const QString& language)
{
    switch (kind) {
    case Kind::Conversion:
        return conversionFailedText(language, QStringLiteral("1200 dpi PDF"),
                                    Why(Reason(item), QStringLiteral("mogrify"), 1), 3, kFolder);
    case Kind::Uncounted: // the kept pages could not be counted
        return conversionFailedText(language, QStringLiteral("1200 dpi PDF"),
                                    Why(Reason(item), QStringLiteral("mogrify"), 1), -1, kFolder);
    case Kind::Kept:
        return pagesKeptText(language, 2, kFolder, Cause(item));
    case Kind::Push:
        return pushFailedText(language, kFile, kFolder, Cause(item));
    case Kind::IdJoin:
        return idJoinFailedText(language, kFolder);
    case Kind::NotProtected: {
        // item: that many numbered files
        QStringList names;
        for (int k = 1; k <= item; ++k)
            names << QStringLiteral("scan_%1.pdf").arg(k);
        return notProtectedText(language, names, kFolder);
    }
    case Kind::OtherPassword:
        return otherPasswordText(language, {QStringLiteral("scan_1.pdf"), QStringLiteral("scan_2.pdf")}, kFolder);
    case Kind::CancelUnanswered:
        return cancelUnansweredText(language);
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_outputtexts : public QObject
{
    Q_OBJECT

private slots:
    void reasonsInEachLanguage_data();
    void reasonsInEachLanguage();
    void writeFailureNamesItsCause_data();
    void writeFailureNamesItsCause();
};

void tst_outputtexts::reasonsInEachLanguage_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("reason");  // in English
    QTest::addColumn<QString>("english"); // the whole English message

    const struct {
        Reason reason;
        const char* text;
    } reasons[] = {
        {Reason::PageNotConverted, "a page could not be read or written"},
        {Reason::PdfNotWritten, "the PDF could not be written"},
        {Reason::PdfNotSplit, "the PDF could not be split"},
        {Reason::TiffNotSplit, "the TIFF could not be split"},
        {Reason::UnknownFormat, "unknown file format"},
        {Reason::ProgramMissing, "mogrify not found"},
        {Reason::TmpFolderRefused, "the temporary folder could not be prepared"},
        {Reason::PagesNotCopied, "the pages could not be copied"},
        {Reason::ProgramNotStarted, "mogrify not started"},
        {Reason::ProgramTimedOut, "mogrify killed after its time bound"},
        {Reason::ProgramCancelled, "mogrify ended by a cancel"},
        {Reason::ProgramCrashed, "mogrify crashed"},
        {Reason::ProgramExitCode, "mogrify exit code 1"},
        {Reason::IncompletePage, "mogrify wrote an incomplete page"},
        {Reason::PdfPagesMissing, "the PDF has not every page"},
        {Reason::IncompleteTiff, "mogrify wrote an incomplete TIFF"},
        {Reason::TiffNotPlaced, "the TIFF could not be placed"},
        {Reason::PageNotPlaced, "a page could not be placed"},
        {Reason::ScalingUnavailable, "scaling to 1200 dpi is not available"},
    };
    for (const auto& r : reasons) {
        const QString reason = QString::fromLatin1(r.text);
        QTest::newRow(qPrintable("conversion: " + reason))
            << Kind::Conversion << int(r.reason) << reason
            << "The conversion to 1200 dpi PDF failed (" + reason + "). The 3 scanned page(s) were kept in " +
                   kFolder + ".";
    }

    const struct {
        Cause cause;
        const char* text;
    } causes[] = {
        {Cause::None, ""},
        {Cause::NoSpace, "no space left on the disk"},
        {Cause::NotWritable, "the folder cannot be written"},
        {Cause::NameTooLong, "the file name is too long for the file system"},
        {Cause::CutShort, "the transfer was cut short"},
    };
    for (const auto& c : causes) {
        const QString cause = QString::fromLatin1(c.text);
        const QString name = cause.isEmpty() ? QStringLiteral("no cause") : cause;
        QTest::newRow(qPrintable("pages kept: " + name))
            << Kind::Kept << int(c.cause) << cause
            << "2 page(s) saved in " + kFolder + " before the scan stopped." +
                   (cause.isEmpty() ? QString() : " The scan stopped: " + cause + ".");
        const QString pushCause = cause.isEmpty() ? QStringLiteral("the file could not be written") : cause;
        QTest::newRow(qPrintable("pushed file: " + name))
            << Kind::Push << int(c.cause) << pushCause
            << "The pushed file " + kFile + " could not be saved in " + kFolder + ": " + pushCause + ".";
    }
    QTest::newRow("identity-card join") << Kind::IdJoin << 0 << QString()
                                        << "The two sides of the ID card could not be joined; both sides were kept in " +
                                               kFolder + ".";
    QTest::newRow("not protected") << Kind::NotProtected << 2 << QString()
                                   << "No password could be set on scan_1.pdf, scan_2.pdf: saved without protection in " +
                                          kFolder + ".";
    QTest::newRow("not protected, many files")
        << Kind::NotProtected << 7 << QString()
        << "No password could be set on scan_1.pdf, scan_2.pdf, scan_3.pdf, scan_4.pdf, scan_5.pdf, …: saved without "
           "protection in " + kFolder + ".";
    QTest::newRow("another password") << Kind::OtherPassword << 0 << QString()
                                      << "The scanner protected scan_1.pdf, scan_2.pdf with a password other than "
                                         "yours; saved unchanged in " + kFolder + ".";
    QTest::newRow("conversion, pages not counted")
        << Kind::Uncounted << int(Reason::ProgramMissing) << QString()
        << "The conversion to 1200 dpi PDF failed (mogrify not found). The scanned pages were kept "
           "in " + kFolder + ".";
    QTest::newRow("cancel unanswered") << Kind::CancelUnanswered << 0 << QString()
                                       << "The scan was stopped on this computer, but the scanner did not confirm "
                                          "the cancel and may still hold the job. Please check the scanner.";
}

void tst_outputtexts::reasonsInEachLanguage()
{
    QFETCH(Kind, kind);
    QFETCH(int, item);
    QFETCH(QString, reason);
    QFETCH(QString, english);
    QCOMPARE(message(kind, item, languageEnglish), english);
    for (const QString& language : {languageRussian, languageChinese}) {
        const QString text = message(kind, item, language);
        QVERIFY2(!text.isEmpty() && text != english, qPrintable(language));
        if (!reason.isEmpty())
            QVERIFY2(!text.contains(reason), qPrintable(text));
        QStringList quoted{kFolder, kFile};
        for (int k = 1; k <= 7; ++k)
            quoted << QStringLiteral("scan_%1.pdf").arg(k);
        const QStringList left = testutil::latinWordsIn(text, quoted, {"dpi", "PDF", "TIFF", "ID", "mogrify"});
        QVERIFY2(left.isEmpty(), qPrintable(text + " | " + left.join(QLatin1Char(' '))));
        // the folder (and the pushed file) named in every language
        const bool lists = kind == Kind::NotProtected || kind == Kind::OtherPassword;
        QVERIFY2((kind == Kind::CancelUnanswered || text.contains(kFolder)) &&
                     (kind != Kind::Push || text.contains(kFile)) &&
                     (!lists || text.contains(QStringLiteral("scan_1.pdf, scan_2.pdf"))),
                 qPrintable(text));
    }
}

// A failed write into a writable folder names its cause: a full disk in
// plain words, any other errno in the system's words for it, in every
// language.
void tst_outputtexts::writeFailureNamesItsCause_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("english");
    const auto system = [](int e) { return QStringLiteral("write error: ") + QString::fromLocal8Bit(strerror(e)); };
    QTest::newRow("ENOSPC") << ENOSPC << "no space left on the disk";
    QTest::newRow("EIO") << EIO << system(EIO);
    QTest::newRow("EFBIG") << EFBIG << system(EFBIG);
    QTest::newRow("EDQUOT") << EDQUOT << system(EDQUOT);
}

void tst_outputtexts::writeFailureNamesItsCause()
{
    QFETCH(int, error);
    QFETCH(QString, english);
    QTemporaryDir folder;
    const Cause cause = causeOfWrite(folder.path(), error);
    QCOMPARE(causeText(languageEnglish, cause), english);
    const QString said = pushFailedText(languageEnglish, kFile, kFolder, cause);
    QVERIFY2(said.endsWith(": " + english + "."), qPrintable(said));
    for (const QString& language : {languageRussian, languageChinese}) {
        const QString text = causeText(language, cause);
        QVERIFY2(!text.isEmpty() && text != english, qPrintable(text));
        if (error != ENOSPC)
            QVERIFY2(text.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(text));
    }
    QCOMPARE(causeOfWrite(folder.path(), 0), Cause::None);
}

QTEST_GUILESS_MAIN(tst_outputtexts)
#include "tst_outputtexts.moc"
