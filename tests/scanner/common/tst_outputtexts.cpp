// What the user is told when scanned or pushed files could not all be made
// or saved: every reason and cause in each language. A Russian or Chinese
// message carries no English reason; the English messages read as before.

#include "common/outputTexts.h"
#include "common/sharedConstants.h"
#include "jivmfperrortext.h"
#include "messagewords.h"

#include <QtTest>
#include <cerrno>
#include <clocale>
#include <cstring>

using namespace outputTexts;

namespace {

// The tests pass this path to the text functions and look for it in the results; they never create
// it. Tests that need a real folder on disk make a QTemporaryDir instead.
const QString kFolder = QStringLiteral("/home/user/scans");
const QString kFile = QStringLiteral("scan.pdf");
// where an identity card's front was kept when the output folder could not take it
const QString kKeptIn = QStringLiteral("/home/user/.cache/jivScan/idCard");

// The system's words for an errno in the C locale (English).
QString systemWords(int error)
{
    // With nullptr setlocale only reports the current locale. The string it returns belongs to the
    // C library and may be overwritten by the next setlocale call, so it is copied into a
    // QByteArray before the locale changes.
    const QByteArray was = std::setlocale(LC_MESSAGES, nullptr);
    std::setlocale(LC_MESSAGES, "C");
    // strerror picks its language from LC_MESSAGES at the moment of the call and may reuse its
    // buffer, so the words are copied into a QString before the old locale comes back.
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    // The locale is shared by the whole process; left at "C", it would change what later strerror
    // calls return in the other tests.
    std::setlocale(LC_MESSAGES, was.constData());
    return words;
}

// Which message a test row asks for. The number that goes with it, item, changes meaning with the
// kind: a Reason, a Cause, a count of files or a choice of text, and some kinds ignore it. A new
// kind needs a case in message() and at least one row in reasonsInEachLanguage_data().
enum class Kind {
    Conversion,
    Uncounted,
    Kept,
    Push,
    IdJoin,
    NotProtected,
    OtherPassword,
    CancelUnanswered,
    FinishedAfterCancel,
    FrontElsewhere, // item: the back not scanned (0), not arrived (1), not saved (2)
    FolderRemade,   // item: as FrontElsewhere
    FolderGone,     // a scan stopped by the output folder gone
};

// The message of kind for item (a Reason or a Cause) in language.
QString message(Kind kind, int item, const QString& language)
{
    // There is no default: a kind without a case drops to the empty string at the end, which then
    // fails the comparison with the English text.
    switch (kind) {
    case Kind::Conversion:
        // All reasons get the same program name and the same number 1, though few show them:
        // ProgramExitCode reads "mogrify exit code 1", while PdfNotWritten names neither. The 3 is
        // the page count in "The 3 scanned page(s)".
        return conversionFailedText(language, QStringLiteral("1200 dpi PDF"),
                                    Why(Reason(item), QStringLiteral("mogrify"), 1), 3, kFolder);
    case Kind::Uncounted: // the kept pages could not be counted
        // A page count of -1 stands for unknown: the English text then says "The scanned pages
        // were kept" with no number, where a count of 3 gives "The 3 scanned page(s) were kept".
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
        // Counts from 1, so item 2 gives scan_1.pdf and scan_2.pdf. With item 7 the list is longer
        // than the message spells out.
        for (int k = 1; k <= item; ++k)
            names << QStringLiteral("scan_%1.pdf").arg(k);
        return notProtectedText(language, names, kFolder);
    }
    case Kind::OtherPassword:
        // The two names are fixed, so item plays no part here. They match the start of the
        // NotProtected list, which lets one check in reasonsInEachLanguage() serve both kinds.
        return otherPasswordText(language, {QStringLiteral("scan_1.pdf"), QStringLiteral("scan_2.pdf")}, kFolder);
    case Kind::CancelUnanswered:
        return cancelUnansweredText(language);
    case Kind::FinishedAfterCancel:
        return finishedAfterCancelText(language, kFolder);
    case Kind::FrontElsewhere:
    case Kind::FolderRemade: {
        // Both kinds call the same three functions; what differs is the place and the cause. When
        // the folder was made again, the place kept in equals the output folder and the cause is
        // ENOENT; otherwise it is a second path with EROFS. The expected texts change their
        // wording accordingly.
        const bool remade = kind == Kind::FolderRemade;
        const QString keptIn = remade ? kFolder : kKeptIn;
        // An errno travels inside a Cause as kErrnoCause plus its value, so the system's error
        // numbers and the named causes share one type.
        const Cause cause = Cause(kErrnoCause + (remade ? ENOENT : EROFS));
        if (item == 0)
            return idFrontKeptText(language, kFolder, keptIn, cause);
        if (item == 1)
            return idBackMissingText(language, kFolder, keptIn, cause);
        return idBackNotSavedText(language, kFolder, keptIn, cause);
    }
    case Kind::FolderGone:
        // The same ENOENT cause reads "the folder or file no longer exists" through causeText();
        // here the folder is passed too, and the expected text names it.
        return causeInFolderText(language, Cause(kErrnoCause + ENOENT), kFolder);
    }
    return QString();
}

} // namespace

// Lets a Kind be held in a QVariant, which addColumn<Kind> and QFETCH need. The macro specializes
// a Qt template, so it has to stand outside the unnamed namespace, after the enum is complete.
Q_DECLARE_METATYPE(Kind)

class tst_outputtexts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the slots by name: a slot ending in _data fills the table, and the slot of the
    // same name without the ending runs once per row. Renaming one of a pair breaks the link. A
    // slot without a table, such as otherErrnoInSystemWords(), runs once.
    void reasonsInEachLanguage_data();
    void reasonsInEachLanguage();
    void writeFailureNamesItsCause_data();
    void writeFailureNamesItsCause();
    void otherErrnoInSystemWords();
    void writeCauseLooksAtTheFolder_data();
    void writeCauseLooksAtTheFolder();
    void folderNotReadyInEachLanguage_data();
    void folderNotReadyInEachLanguage();
    void folderReadiness_data();
    void folderReadiness();
};

void tst_outputtexts::reasonsInEachLanguage_data()
{
    // Rows must stream their values in the order and with the types of these columns, hence the
    // int() around enum values further down. An empty reason means that the row has no English
    // reason to look for in the translations.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("reason");  // in English
    QTest::addColumn<QString>("english"); // the whole English message

    // The English words for each Reason, given the arguments message() passes: program mogrify,
    // number 1 and the target 1200 dpi PDF. Changing those arguments means changing these texts.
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
    // The whole sentence is built around the reason: ProgramCrashed gives "The conversion to 1200
    // dpi PDF failed (mogrify crashed). The 3 scanned page(s) were kept in /home/user/scans."
    for (const auto& r : reasons) {
        const QString reason = QString::fromLatin1(r.text);
        // a cancel is the user's: told as such, with no program named
        const QString outcome = r.reason == Reason::ProgramCancelled ? QStringLiteral(" was cancelled.")
                                                                     : " failed (" + reason + ").";
        QTest::newRow(qPrintable("conversion: " + reason))
            << Kind::Conversion << int(r.reason) << reason
            << "The conversion to 1200 dpi PDF" + outcome + " The 3 scanned page(s) were kept in " + kFolder + ".";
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
    // Each cause yields two rows, because the two messages treat a missing cause differently: the
    // one for kept pages drops its second sentence, the one for a pushed file falls back on
    // general words.
    for (const auto& c : causes) {
        const QString cause = QString::fromLatin1(c.text);
        // Stands in for the empty cause in the row's name alone; the expected text is built from
        // cause itself.
        const QString name = cause.isEmpty() ? QStringLiteral("no cause") : cause;
        QTest::newRow(qPrintable("pages kept: " + name))
            << Kind::Kept << int(c.cause) << cause
            << "2 page(s) saved in " + kFolder + " before the scan stopped." +
                   (cause.isEmpty() ? QString() : " The scan stopped: " + cause + ".");
        // The fallback also goes into the reason column, so the Russian and Chinese messages are
        // checked for these English words as well.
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
    // Seven files exceed what the message lists: five names are spelled out and an ellipsis stands
    // for the rest, while the row with two files shows both.
    QTest::newRow("not protected, many files")
        << Kind::NotProtected << 7 << QString()
        << "No password could be set on scan_1.pdf, scan_2.pdf, scan_3.pdf, scan_4.pdf, scan_5.pdf, …: saved without "
           "protection in " + kFolder + ".";
    QTest::newRow("another password") << Kind::OtherPassword << 0 << QString()
                                      << "The scanner protected scan_1.pdf, scan_2.pdf with a password other than "
                                         "yours; saved unchanged in " + kFolder + ".";
    // ProgramMissing is one reason picked to stand for all; what this row tests is the ending
    // without a page count.
    QTest::newRow("conversion, pages not counted")
        << Kind::Uncounted << int(Reason::ProgramMissing) << QString()
        << "The conversion to 1200 dpi PDF failed (mogrify not found). The scanned pages were kept "
           "in " + kFolder + ".";
    // the output folder could not take the card's front: where it went instead, and why
    const QString elsewhere = " Its front side could not be saved in " + kFolder +
                              " (the disk is read-only), so it was kept in " + kKeptIn + ".";
    // The three rows share one ending and differ in the first sentence, chosen by item: 0 not
    // scanned, 1 did not arrive, 2 could not be saved.
    QTest::newRow("id front elsewhere, back not scanned")
        << Kind::FrontElsewhere << 0 << QString() << "The back side of the ID card was not scanned." + elsewhere;
    QTest::newRow("id front elsewhere, back not arrived")
        << Kind::FrontElsewhere << 1 << QString() << "The back side of the ID card did not arrive." + elsewhere;
    QTest::newRow("id front elsewhere, back not saved")
        << Kind::FrontElsewhere << 2 << QString() << "The back side of the ID card could not be saved." + elsewhere;
    // the output folder had gone: made again for the card's front
    const QString remade = " The folder " + kFolder + " was gone; it was made again and its front side was kept there.";
    // In this ending the folder appears once and no cause is given in brackets, since the folder
    // being gone is itself the explanation.
    QTest::newRow("id front in the folder made again, back not scanned")
        << Kind::FolderRemade << 0 << QString() << "The back side of the ID card was not scanned." + remade;
    QTest::newRow("id front in the folder made again, back not arrived")
        << Kind::FolderRemade << 1 << QString() << "The back side of the ID card did not arrive." + remade;
    QTest::newRow("id front in the folder made again, back not saved")
        << Kind::FolderRemade << 2 << QString() << "The back side of the ID card could not be saved." + remade;
    QTest::newRow("output folder gone") << Kind::FolderGone << 0 << QString()
                                        << "the folder " + kFolder + " no longer exists";
    QTest::newRow("cancel unanswered") << Kind::CancelUnanswered << 0 << QString()
                                       << "The scan was stopped on this computer, but the scanner did not confirm "
                                          "the cancel and may still hold the job. Please check the scanner.";
    QTest::newRow("scan finished after its cancel")
        << Kind::FinishedAfterCancel << 0 << QString()
        << "The scan was not cancelled: the scanner finished it, and its pages were kept in " + kFolder + ".";
}

// Compares the English message word for word. The Russian and Chinese ones are not spelled out
// here; they are held to rules instead: not empty, not the English text, free of stray Latin
// words, and still naming the paths and files concerned.
void tst_outputtexts::reasonsInEachLanguage()
{
    QFETCH(Kind, kind);
    QFETCH(int, item);
    QFETCH(QString, reason);
    QFETCH(QString, english);
    QCOMPARE(message(kind, item, languageEnglish), english);
    for (const QString& language : {languageRussian, languageChinese}) {
        const QString text = message(kind, item, language);
        // Catches a language that has no text of its own, whether it returns nothing or falls back
        // on English.
        QVERIFY2(!text.isEmpty() && text != english, qPrintable(language));
        // The guard is needed because contains() is true for an empty string, so rows without a
        // reason would fail.
        if (!reason.isEmpty())
            QVERIFY2(!text.contains(reason), qPrintable(text));
        // Paths and file names are Latin in any language, so they are handed over as quoted text
        // and do not count as untranslated words. The loop below goes to 7 to cover the longest
        // list a row asks for.
        QStringList quoted{kFolder, kFile, kKeptIn};
        for (int k = 1; k <= 7; ++k)
            quoted << QStringLiteral("scan_%1.pdf").arg(k);
        // The last list holds terms that may stay Latin in a translation: units, formats and the
        // program's name. Whatever else comes back is shown in the failure message.
        const QStringList left = testutil::latinWordsIn(text, quoted, {"dpi", "PDF", "TIFF", "ID", "mogrify"});
        QVERIFY2(left.isEmpty(), qPrintable(text + " | " + left.join(QLatin1Char(' '))));
        // the folder (and the pushed file) named in every language
        const bool lists = kind == Kind::NotProtected || kind == Kind::OtherPassword;
        // Each line reads as "if this kind, then this text": a kind outside the condition passes
        // at once. CancelUnanswered is exempt because its message names no folder, and
        // FolderRemade needs no second path because the front was kept in kFolder itself.
        QVERIFY2((kind == Kind::CancelUnanswered || text.contains(kFolder)) &&
                     (kind != Kind::FrontElsewhere || text.contains(kKeptIn)) &&
                     (kind != Kind::Push || text.contains(kFile)) &&
                     (!lists || text.contains(QStringLiteral("scan_1.pdf, scan_2.pdf"))),
                 qPrintable(text));
    }
}

// A failed write names its cause in the user's language: the program's own
// words for the usual errnos (never the system's, English in the C locale),
// whether the write was the program's or the library's save of a received
// file.
void tst_outputtexts::writeFailureNamesItsCause_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    // errnos that read alike share a line, named "EACCES/EPERM"
    const struct {
        // The names are split at the slash and matched by position with errors, so both must list
        // the errnos in the same order.
        const char* names;
        // An entry with one errno leaves the second element 0. It is not used, because the loop
        // below runs over the names, not over this array.
        int errors[2];
        const char* en;
        const char* ru;
        const char* zh;
    } words[] = {
        {"ENOSPC", {ENOSPC}, "no space left on the disk", "на диске нет свободного места", "磁盘空间已满"},
        {"EDQUOT", {EDQUOT}, "your disk quota is used up", "ваша квота на диске исчерпана", "您的磁盘配额已用完"},
        {"ENAMETOOLONG", {ENAMETOOLONG}, "the file name is too long for the file system",
         "имя файла слишком длинное для файловой системы", "文件名对文件系统来说过长"},
        {"EIO", {EIO}, "the disk could not be read or written; it may be faulty or disconnected",
         "не удалось прочитать или записать данные на диск; возможно, он неисправен или отключён",
         "磁盘读写失败，可能已损坏或已断开连接"},
        {"EFBIG", {EFBIG}, "the file is too large for this disk", "файл слишком велик для этого диска",
         "文件过大，此磁盘无法保存"},
        {"EROFS", {EROFS}, "the disk is read-only", "диск доступен только для чтения", "磁盘为只读"},
        {"EACCES/EPERM", {EACCES, EPERM}, "no permission to write to the folder", "нет прав на запись в папку",
         "没有写入该文件夹的权限"},
        {"ENOENT", {ENOENT}, "the folder or file no longer exists", "папка или файл больше не существуют",
         "文件夹或文件已不存在"},
        {"ENOTDIR", {ENOTDIR}, "the save location is not a folder", "место сохранения не является папкой",
         "保存位置不是文件夹"},
        {"EISDIR", {EISDIR}, "a folder has the file's name", "уже есть папка с таким именем", "已有与文件同名的文件夹"},
        {"EMFILE/ENFILE", {EMFILE, ENFILE}, "too many files are open", "открыто слишком много файлов",
         "打开的文件过多"},
        {"EXDEV", {EXDEV}, "the file cannot be moved to another disk", "файл нельзя переместить на другой диск",
         "无法将文件移到其他磁盘"},
        {"EBUSY/ETXTBSY", {EBUSY, ETXTBSY}, "the file is in use by another program", "файл занят другой программой",
         "文件正被其他程序使用"},
        {"ENOMEM", {ENOMEM}, "not enough memory", "недостаточно памяти", "内存不足"},
        {"ESTALE", {ESTALE}, "the network folder is no longer available", "сетевая папка больше недоступна",
         "网络文件夹已不可用"},
    };
    for (const auto& w : words) {
        // "EACCES/EPERM" splits into two names, so k = 0 takes EACCES and k = 1 takes EPERM, and
        // with three languages that one line makes six rows.
        const QStringList names = QString::fromLatin1(w.names).split(QLatin1Char('/'));
        for (int k = 0; k < names.size(); ++k) {
            const int error = w.errors[k];
            QTest::newRow(qPrintable(names[k] + ", english")) << error << languageEnglish << QString::fromUtf8(w.en);
            QTest::newRow(qPrintable(names[k] + ", russian")) << error << languageRussian << QString::fromUtf8(w.ru);
            QTest::newRow(qPrintable(names[k] + ", chinese")) << error << languageChinese << QString::fromUtf8(w.zh);
        }
    }
}

// Takes one errno by three routes, errnoText() directly, causeOfWrite() and the details
// JivSaveErrnoCause() makes, and expects the same words from all of them.
void tst_outputtexts::writeFailureNamesItsCause()
{
    QFETCH(int, error);
    QFETCH(QString, language);
    QFETCH(QString, text);
    // A folder that really exists, so that causeOfWrite() has no missing folder to report in place
    // of the errno.
    QTemporaryDir folder;
    QCOMPARE(errnoText(language, error), text);
    const Cause cause = causeOfWrite(folder.path(), error);
    QCOMPARE(causeText(language, cause), text);
    QCOMPARE(causeText(language, causeOfDetails(JivSaveErrnoCause(error))), text);
    const QString said = pushFailedText(language, kFile, kFolder, cause);
    QVERIFY2(said.contains(text), qPrintable(said));
    // Compared without regard to case, since the system's words usually begin with a capital and
    // the program's do not; otherwise a copied phrase could slip through.
    QVERIFY2(!text.contains(systemWords(error), Qt::CaseInsensitive), qPrintable(text));
    if (language != languageEnglish) {
        // No Latin terms are allowed here, unlike in reasonsInEachLanguage(): a pushed file's
        // message has no format or program to name, just the file and its folder.
        const QStringList left = testutil::latinWordsIn(said, {kFolder, kFile}, {});
        QVERIFY2(left.isEmpty(), qPrintable(said + " | " + left.join(QLatin1Char(' '))));
    }
}

// An errno the program has no words for is said in the system's words, in
// every language; no errno, that the file could not be written.
void tst_outputtexts::otherErrnoInSystemWords()
{
    QTemporaryDir folder;
    // EPROTO is an errno missing from the table of writeFailureNamesItsCause_data(). If it gets
    // words of its own, this test and the "other errno" rows below need another one.
    const Cause cause = causeOfWrite(folder.path(), EPROTO);
    // Read in the locale the test runs in, without the switch systemWords() makes, because the
    // message is expected to carry the system's words as they are at that moment.
    const QString system = QString::fromLocal8Bit(strerror(EPROTO));
    QCOMPARE(causeText(languageEnglish, cause), "write error: " + system);
    QCOMPARE(causeText(languageRussian, cause), QString::fromUtf8("ошибка записи: ") + system);
    QCOMPARE(causeText(languageChinese, cause), QString::fromUtf8("写入错误：") + system);
    QCOMPARE(errnoText(languageRussian, EPROTO), causeText(languageRussian, cause));
    // Errno 0 gives a plain sentence, with neither the "write error: " prefix nor any system
    // words.
    QCOMPARE(errnoText(languageEnglish, 0), QStringLiteral("the file could not be written"));
    QCOMPARE(errnoText(languageChinese, 0), QString::fromUtf8("文件无法写入"));
}

// The folder a write failed in decides the cause before an errno the
// program has no words for: a folder gone is said as such, whatever errno the
// write left; a save place that is no folder cannot be written; a write into
// a folder that is there and without an errno has no cause to tell.
void tst_outputtexts::writeCauseLooksAtTheFolder_data()
{
    QTest::addColumn<QString>("place"); // "gone", "file", "folder"
    QTest::addColumn<int>("error");
    // Held as int because the expected values come in two forms: a named Cause, and kErrnoCause
    // plus an errno.
    QTest::addColumn<int>("cause");
    QTest::newRow("folder gone, ENOENT") << "gone" << ENOENT << kErrnoCause + ENOENT;
    QTest::newRow("folder gone, other errno") << "gone" << EPROTO << kErrnoCause + ENOENT;
    // An errno with words of its own is kept even when the folder is missing: ENOSPC still gives
    // NoSpace, while EPROTO in the row above gives way to ENOENT.
    QTest::newRow("folder gone, disk full") << "gone" << ENOSPC << int(Cause::NoSpace);
    QTest::newRow("folder gone, no errno") << "gone" << 0 << kErrnoCause + ENOENT;
    QTest::newRow("a file in its place, other errno") << "file" << EPROTO << int(Cause::NotWritable);
    // The same order holds for a file in the folder's place: ENOTDIR already says what is wrong
    // and stays, while EPROTO or no errno becomes NotWritable.
    QTest::newRow("a file in its place, ENOTDIR") << "file" << ENOTDIR << kErrnoCause + ENOTDIR;
    QTest::newRow("a file in its place, no errno") << "file" << 0 << int(Cause::NotWritable);
    QTest::newRow("folder there, other errno") << "folder" << EPROTO << kErrnoCause + EPROTO;
    QTest::newRow("folder there, no errno") << "folder" << 0 << int(Cause::None);
}

void tst_outputtexts::writeCauseLooksAtTheFolder()
{
    QFETCH(QString, place);
    QFETCH(int, error);
    QFETCH(int, cause);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (place == QLatin1String("gone")) {
        // The path is named but not created, which makes it "gone". The "folder" rows take neither
        // branch and use the temporary folder itself.
        folder += QStringLiteral("/scans");
    } else if (place == QLatin1String("file")) {
        folder += QStringLiteral("/scans");
        QFile file(folder);
        // Opening for writing creates the file. It is closed at the end of this block but stays on
        // disk, so the path exists and is no folder when causeOfWrite() looks.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(int(causeOfWrite(folder, error)), cause);
}

// The cause is fixed to NoSpace, so the rows differ in language alone and pin the whole sentence,
// including the Chinese form with full-width brackets and no blanks around the path.
void tst_outputtexts::folderNotReadyInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << languageEnglish
                             << "No scan was started: the output folder /srv/scans cannot be used (no space left on "
                                "the disk). Please choose another folder.";
    QTest::newRow("russian") << languageRussian
                             << QString::fromUtf8("Сканирование не начато: папку вывода /srv/scans нельзя "
                                                  "использовать (на диске нет свободного места). Выберите другую папку.");
    QTest::newRow("chinese") << languageChinese
                             << QString::fromUtf8("未开始扫描：输出文件夹/srv/scans无法使用（磁盘空间已满）。请选择其他文件夹。");
}

void tst_outputtexts::folderNotReadyInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QCOMPARE(folderNotReadyText(language, QStringLiteral("/srv/scans"), Cause::NoSpace), text);
}

void tst_outputtexts::folderReadiness_data()
{
    QTest::addColumn<QString>("place"); // "there", "missing", "file"
    QTest::addColumn<bool>("ready");
    QTest::newRow("a folder") << "there" << true;
    QTest::newRow("no folder yet: made") << "missing" << true;
    QTest::newRow("a file in its place") << "file" << false;
}

// A folder takes a file, or is made and then takes one; the probe leaves
// nothing behind.
void tst_outputtexts::folderReadiness()
{
    QFETCH(QString, place);
    QFETCH(bool, ready);
    QTemporaryDir dir;
    QString folder = dir.path();
    // Two levels are missing, so making the last one is not enough: the parent "a" has to be made
    // as well.
    if (place == QLatin1String("missing"))
        folder += QStringLiteral("/a/b");
    if (place == QLatin1String("file")) {
        folder += QStringLiteral("/scans");
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The outputTexts:: prefix is needed despite the using directive, because inside this slot the
    // bare name finds the slot itself. The row with a file expects some cause but does not fix
    // which one.
    QCOMPARE(outputTexts::folderReadiness(folder) == Cause::None, ready);
    // Checked for the ready rows alone; with a file in its place there is no folder to look into.
    if (ready)
        QVERIFY(QDir(folder).isEmpty());
}

// Runs on a QCoreApplication, so no display is needed; a test that creates widgets would need
// QTEST_MAIN. The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(tst_outputtexts)
#include "tst_outputtexts.moc"
