/*
 * Words the outcome of a scan, a conversion or a save in the user's language, and works out why a
 * folder or a write failed. A failure travels as a Cause, either a named value or an errno shifted
 * by kErrnoCause, which is found from a details string, from an errno or by trying the folder. The
 * text functions turn it into a clause through causeText() and errnoText() and set that clause in
 * their own sentence. Nothing is remembered between calls, but folderReadiness() does write to the
 * disk and resets errno.
 */
#include "common/outputTexts.h"

#include "common/sharedConstants.h"
#include "jivmfperrortext.h"
#include "jivscannaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace outputTexts {

namespace {

// English, Russian, Chinese.
QString pick(const QString& language, const char* en, const char* ru, const char* zh)
{
    // A value that is neither of these two constants gets the Chinese text. A further language
    // therefore needs a branch here and one more text in each call.
    if (language == languageEnglish)
        return QString::fromUtf8(en);
    if (language == languageRussian)
        return QString::fromUtf8(ru);
    return QString::fromUtf8(zh);
}

// The first few by name: a box of a hundred names says no more.
QString fewNames(const QStringList& fileNames)
{
    // Seven names give the first five and then "…"; exactly five are listed without the mark, and
    // an empty list gives an empty text.
    constexpr int kNamed = 5;
    QStringList named = fileNames.mid(0, kNamed);
    if (fileNames.size() > kNamed)
        named << QString::fromUtf8("…");
    return named.join(QStringLiteral(", "));
}

// A failed write's errno in plain words; errors lists one errno or two that
// read alike.
struct ErrnoWords {
    // An unused second place holds 0. It matches no lookup, because wordsOf() turns away 0 and
    // negative numbers before it searches.
    int errors[2];
    const char* en;
    const char* ru;
    const char* zh;
};

// The phrases start in lower case and have no full stop, because they are set after a colon or in
// brackets inside other sentences. A row here also changes the diagnosis, not just the wording:
// causeOfWrite() reports an errno listed here before it looks at the folder's permissions. An
// errno belongs in one row, as the first match wins.
const ErrnoWords kErrnoWords[] = {
    {{ENOSPC, 0}, "no space left on the disk", "на диске нет свободного места", "磁盘空间已满"},
    {{EDQUOT, 0}, "your disk quota is used up", "ваша квота на диске исчерпана", "您的磁盘配额已用完"},
    {{ENAMETOOLONG, 0}, "the file name is too long for the file system",
     "имя файла слишком длинное для файловой системы", "文件名对文件系统来说过长"},
    {{EIO, 0}, "the disk could not be read or written; it may be faulty or disconnected",
     "не удалось прочитать или записать данные на диск; возможно, он неисправен или отключён",
     "磁盘读写失败，可能已损坏或已断开连接"},
    {{EFBIG, 0}, "the file is too large for this disk", "файл слишком велик для этого диска",
     "文件过大，此磁盘无法保存"},
    {{EROFS, 0}, "the disk is read-only", "диск доступен только для чтения", "磁盘为只读"},
    {{EACCES, EPERM}, "no permission to write to the folder", "нет прав на запись в папку", "没有写入该文件夹的权限"},
    {{ENOENT, 0}, "the folder or file no longer exists", "папка или файл больше не существуют", "文件夹或文件已不存在"},
    {{ENOTDIR, 0}, "the save location is not a folder", "место сохранения не является папкой", "保存位置不是文件夹"},
    {{EISDIR, 0}, "a folder has the file's name", "уже есть папка с таким именем", "已有与文件同名的文件夹"},
    {{EMFILE, ENFILE}, "too many files are open", "открыто слишком много файлов", "打开的文件过多"},
    {{EXDEV, 0}, "the file cannot be moved to another disk", "файл нельзя переместить на другой диск",
     "无法将文件移到其他磁盘"},
    {{EBUSY, ETXTBSY}, "the file is in use by another program", "файл занят другой программой",
     "文件正被其他程序使用"},
    {{ENOMEM, 0}, "not enough memory", "недостаточно памяти", "内存不足"},
    {{ESTALE, 0}, "the network folder is no longer available", "сетевая папка больше недоступна",
     "网络文件夹已不可用"},
};

// The result points into the static table, so it stays valid; null means that the table has no
// words for this error.
const ErrnoWords* wordsOf(int error)
{
    if (error <= 0)
        return nullptr;
    for (const ErrnoWords& words : kErrnoWords) {
        if (words.errors[0] == error || words.errors[1] == error)
            return &words;
    }
    return nullptr;
}

// Files' places in the job: "2, 5".
QString placesText(const QList<int>& places)
{
    // The places are printed as they are given, with no shift from 0 to 1, and the list is not
    // shortened as fewNames() does with names.
    QStringList numbers;
    for (int place : places)
        numbers << QString::number(place);
    return numbers.join(QStringLiteral(", "));
}

} // namespace

QString reasonText(const QString& language, const Why& why)
{
    // The switch has no default branch, so a compiler can warn about a Reason without words. A
    // value that matches no case leaves the text empty.
    QString text;
    switch (why.reason) {
    case Reason::PageNotConverted:
        text = pick(language, "a page could not be read or written", "страницу не удалось прочитать или записать",
                    "有页面无法读取或写入");
        break;
    case Reason::PdfNotWritten:
        text = pick(language, "the PDF could not be written", "не удалось записать PDF", "无法写入PDF");
        break;
    case Reason::PdfNotSplit:
        text = pick(language, "the PDF could not be split", "не удалось разделить PDF на страницы", "无法拆分PDF");
        break;
    case Reason::TiffNotSplit:
        text = pick(language, "the TIFF could not be split", "не удалось разделить TIFF на страницы", "无法拆分TIFF");
        break;
    case Reason::UnknownFormat:
        text = pick(language, "unknown file format", "неизвестный формат файла", "未知的文件格式");
        break;
    case Reason::ProgramMissing:
        // The %1 stays in the text until the shared step after the switch puts the program's name
        // in; the other texts that name a program rely on the same step.
        text = pick(language, "%1 not found", "программа %1 не найдена", "未找到程序%1");
        break;
    case Reason::TmpFolderRefused:
        text = pick(language, "the temporary folder could not be prepared", "не удалось подготовить временную папку",
                    "无法准备临时文件夹");
        break;
    case Reason::PagesNotCopied:
        text = pick(language, "the pages could not be copied", "не удалось скопировать страницы", "无法复制页面");
        break;
    case Reason::ProgramNotStarted:
        text = pick(language, "%1 not started", "программа %1 не запустилась", "程序%1未能启动");
        break;
    case Reason::ProgramTimedOut:
        text = pick(language, "%1 killed after its time bound", "программа %1 остановлена по истечении времени",
                    "程序%1超时被终止");
        break;
    case Reason::ProgramCancelled:
        text = pick(language, "%1 ended by a cancel", "программа %1 остановлена отменой", "程序%1因取消而结束");
        break;
    case Reason::ProgramCrashed:
        text = pick(language, "%1 crashed", "программа %1 завершилась аварийно", "程序%1崩溃");
        break;
    case Reason::ProgramExitCode:
        // Returns from here because the shared step after the switch fills %1 alone. One arg()
        // call with both values replaces the markers in a single pass, so a "%2" inside a
        // program's name is not taken for the exit code's place. The program "tool" with code 1
        // gives "tool exit code 1".
        return pick(language, "%1 exit code %2", "программа %1 завершилась с кодом %2", "程序%1退出，退出码%2")
            .arg(why.program, QString::number(why.exitCode));
    case Reason::IncompletePage:
        text = pick(language, "%1 wrote an incomplete page", "программа %1 записала неполную страницу",
                    "程序%1写入的页面不完整");
        break;
    case Reason::PdfPagesMissing:
        text = pick(language, "the PDF has not every page", "в PDF не хватает страниц", "PDF缺少页面");
        break;
    case Reason::IncompleteTiff:
        text = pick(language, "%1 wrote an incomplete TIFF", "программа %1 записала неполный TIFF",
                    "程序%1写入的TIFF不完整");
        break;
    case Reason::TiffNotPlaced:
        text = pick(language, "the TIFF could not be placed", "не удалось поместить TIFF в папку",
                    "无法将TIFF放入文件夹");
        break;
    case Reason::PageNotPlaced:
        text = pick(language, "a page could not be placed", "не удалось поместить страницу в папку",
                    "无法将页面放入文件夹");
        break;
    case Reason::ScalingUnavailable:
        text = pick(language, "scaling to 1200 dpi is not available", "увеличение до 1200 dpi недоступно",
                    "不支持放大到1200 dpi");
        break;
    }
    // arg() on a text without a marker prints a warning at run time, so the texts that name no
    // program go out as they are and why.program is ignored.
    return text.contains(QLatin1String("%1")) ? text.arg(why.program) : text;
}

// Gives a clause to be set in a sentence, not a sentence of its own. Cause::None gives an empty
// text, so a caller must either leave the clause out or put general words in its place.
QString causeText(const QString& language, Cause cause)
{
    switch (cause) {
    case Cause::None:
        return QString();
    case Cause::NoSpace:
        // Takes the words from the errno table, so the named cause and a plain ENOSPC read the
        // same.
        return errnoText(language, ENOSPC);
    case Cause::NotWritable:
        return pick(language, "the folder cannot be written", "в папку невозможно записать", "文件夹无法写入");
    case Cause::NameTooLong:
        return errnoText(language, ENAMETOOLONG);
    case Cause::CutShort:
        return pick(language, "the transfer was cut short", "передача прервалась", "传输中断");
    }
    // Undoes the shift made where the cause was found: kErrnoCause + EIO gives back EIO and so the
    // disk error's words. The comparison is strict because a difference of 0 would be no error.
    // What is neither named nor above the shift ends as an empty text.
    if (int(cause) > kErrnoCause)
        return errnoText(language, int(cause) - kErrnoCause);
    return QString();
}

QString errnoText(const QString& language, int error)
{
    // 0 stands for a failure of unknown reason. Callers that hold Cause::None pass it on purpose
    // to get these general words.
    if (error <= 0)
        return pick(language, "the file could not be written", "файл не удалось записать", "文件无法写入");
    if (const ErrnoWords* words = wordsOf(error))
        return pick(language, words->en, words->ru, words->zh);
    // An errno outside the table is told in the system's own words. strerror() gives them in the
    // locale's encoding and language, so just the frame around them follows the language argument.
    // The text is copied into a QString at once, as a later strerror() call may reuse its buffer.
    return pick(language, "write error: %1", "ошибка записи: %1", "写入错误：%1")
        .arg(QString::fromLocal8Bit(strerror(error)));
}

QString causeInFolderText(const QString& language, Cause cause, const QString& folder)
{
    // A missing folder travels as a shifted errno and not as a named Cause, so it is tested apart
    // from the switch. It, a full disk and an unwritable folder are the cases worded with the
    // folder's path; other causes fall back to causeText(), which does not mention the folder.
    if (cause == Cause(kErrnoCause + ENOENT))
        return pick(language, "the folder %1 no longer exists", "папка %1 больше не существует", "文件夹%1已不存在")
            .arg(folder);
    switch (cause) {
    case Cause::NoSpace:
        return pick(language, "no space left on the disk of %1", "на диске папки %1 нет свободного места",
                    "%1所在的磁盘空间已满")
            .arg(folder);
    case Cause::NotWritable:
        return pick(language, "the folder %1 cannot be written", "в папку %1 невозможно записать", "文件夹%1无法写入")
            .arg(folder);
    default:
        return causeText(language, cause);
    }
}

Cause causeOfDetails(const QString& details)
{
    // The two markers are looked for before the errno, so details that hold both give the named
    // cause. With no marker and no errno above 0 the result is Cause::None, meaning that the
    // details tell no reason, not that the save went well.
    if (details.contains(QLatin1String(kJivSaveNoSpace)))
        return Cause::NoSpace;
    if (details.contains(QLatin1String(kJivSaveNotWritable)))
        return Cause::NotWritable;
    const int error = JivSaveErrnoOf(details);
    return error > 0 ? Cause(kErrnoCause + error) : Cause::None;
}

// Goes from the surest evidence to the weakest, and the order of the tests matters: errnos that
// speak for themselves, a missing folder, errnos with words of their own, the folder's
// permissions, and last any other errno.
Cause causeOfWrite(const QString& folder, int error)
{
    // Mapped to the named value and not to kErrnoCause + ENOSPC, because causeInFolderText() has
    // its wording with the folder under Cause::NoSpace.
    if (error == ENOSPC)
        return Cause::NoSpace;
    if (error == ENAMETOOLONG)
        return Cause::NameTooLong;
    const QFileInfo dir(folder);
    // a folder gone is the cause, whatever the write left
    if (!dir.exists())
        return Cause(kErrnoCause + ENOENT);
    // Comes before the permission check so that the more exact reason wins: EROFS is told as a
    // read-only disk, although the folder would also fail isWritable().
    if (wordsOf(error))
        return Cause(kErrnoCause + error);
    // Reached with no errno or with one outside the table, so the folder itself is asked. A path
    // that exists but is a file also counts as not writable.
    if (!dir.isDir() || !dir.isWritable())
        return Cause::NotWritable;
    // An unlisted errno is kept, and errnoText() later words it through strerror(). Cause::None
    // means that nothing was found to blame; the write may still have failed.
    return error > 0 ? Cause(kErrnoCause + error) : Cause::None;
}

QString pagesKeptText(const QString& language, int pages, const QString& folder, Cause cause)
{
    // The count goes in first. A number cannot contain a marker, so the second arg() meets just
    // the folder's %2, and percent signs in the folder's name are not looked at again.
    QString text = pick(language, "%1 page(s) saved in %2 before the scan stopped.",
                        "До остановки сканирования сохранено страниц: %1, в %2.", "扫描停止前已保存%1页，位于%2。")
                       .arg(pages)
                       .arg(folder);
    const QString why = causeText(language, cause);
    // The second sentence is added just when there is something to say. Three pages and
    // Cause::NoSpace give "3 page(s) saved in /scans before the scan stopped. The scan stopped: no
    // space left on the disk."; with Cause::None the first sentence stands alone.
    if (!why.isEmpty())
        text += QLatin1Char(' ') + pick(language, "The scan stopped: %1.", "Сканирование остановлено: %1.",
                                        "扫描停止原因：%1。")
                                       .arg(why);
    return text;
}

// A negative pages means that the count is not known, and both the cancelled and the failed
// wording have a form without it. 0 is a count and is printed.
QString conversionFailedText(const QString& language, const QString& what, const Why& why, int pages,
                             const QString& folder, Cause cause)
{
    if (why.reason == Reason::ProgramCancelled) {
        // the user's own cancel, not a failure of the program that converts
        if (pages < 0)
            return pick(language, "The conversion to %1 was cancelled. The scanned pages were kept in %2.",
                        "Преобразование в %1 отменено. Отсканированные страницы сохранены в %2.",
                        "已取消转换为%1。已保留扫描页面，位于%2。")
                .arg(what, folder);
        // The form of arg() that takes several values accepts strings only, so the count is turned
        // into one first.
        return pick(language, "The conversion to %1 was cancelled. The %2 scanned page(s) were kept in %3.",
                    "Преобразование в %1 отменено. Отсканированные страницы (%2) сохранены в %3.",
                    "已取消转换为%1。已保留%2页扫描页面，位于%3。")
            .arg(what, QString::number(pages), folder);
    }
    QString reason = reasonText(language, why);
    // The cause is hung on the reason after a colon, and both end up in the same brackets:
    // PdfNotWritten with Cause::NoSpace reads "(the PDF could not be written: no space left on the
    // disk)".
    if (cause != Cause::None)
        reason += QStringLiteral(": ") + causeText(language, cause);
    if (pages < 0)
        return pick(language, "The conversion to %1 failed (%2). The scanned pages were kept in %3.",
                    "Не удалось преобразовать в %1 (%2). Отсканированные страницы сохранены в %3.",
                    "转换为%1失败（%2）。已保留扫描页面，位于%3。")
            .arg(what, reason, folder);
    return pick(language, "The conversion to %1 failed (%2). The %3 scanned page(s) were kept in %4.",
                "Не удалось преобразовать в %1 (%2). Отсканированные страницы (%3) сохранены в %4.",
                "转换为%1失败（%2）。已保留%3页扫描页面，位于%4。")
        .arg(what, reason, QString::number(pages), folder);
}

QString notProtectedText(const QString& language, const QStringList& fileNames, const QString& folder, Cause cause)
{
    // The cause has its own wording with brackets, so that Cause::None does not leave an empty
    // pair in the sentence.
    if (cause != Cause::None)
        return pick(language, "No password could be set on %1 (%2): saved without protection in %3.",
                    "Не удалось защитить паролем %1 (%2): сохранено без защиты в %3.",
                    "无法为%1设置密码（%2）：已在%3中保存为未加密的文件。")
            .arg(fewNames(fileNames), causeText(language, cause), folder);
    return pick(language, "No password could be set on %1: saved without protection in %2.",
                "Не удалось защитить паролем %1: сохранено без защиты в %2.",
                "无法为%1设置密码：已在%2中保存为未加密的文件。")
        .arg(fewNames(fileNames), folder);
}

QString noPasswordText(const QString& language)
{
    return pick(language,
                "Encrypted PDF is chosen without a password: the PDF is saved without protection. Set a password "
                "in the scan settings to protect it.",
                "Выбран зашифрованный PDF без пароля: PDF сохраняется без защиты. Чтобы защитить его, задайте "
                "пароль в настройках сканирования.",
                "已选择加密PDF但未设置密码：PDF将不加密保存。如需保护，请在扫描设置中设置密码。");
}

QString severalFilesText(const QString& language, const QStringList& fileNames, const QString& folder, int sent,
                         int joinedPages, const QString& joinedInto)
{
    // Explains why fewer files are kept than were sent, and needs both a joined file's name and at
    // least two pages. Five files sent, three of them joined into scan.pdf, leave 5 - 3 + 1 = 3
    // names in fileNames, and the sentence tells 5, 3, scan.pdf and 3.
    if (sent > fileNames.size() && joinedPages > 1 && !joinedInto.isEmpty())
        return pick(language,
                    "The scanner sent %1 files; %2 pages were joined into %3, so %4 files (%5) are kept in %6 "
                    "and shown in the preview.",
                    "Сканер отправил файлов: %1; %2 страниц(ы) объединены в %3, поэтому сохранено файлов: %4 "
                    "(%5), в %6; они показаны в просмотре.",
                    "扫描仪发送了%1个文件；其中%2页已合并为%3，因此共保存%4个文件（%5），位于%6，并显示在预览中。")
            .arg(QString::number(sent), QString::number(joinedPages), joinedInto, QString::number(fileNames.size()),
                 fewNames(fileNames), folder);
    // Fewer files are kept than were sent, but no joining accounts for it, so the two counts are
    // given without a reason.
    if (sent > fileNames.size())
        return pick(language, "The scan gave %1 files; %2 of them (%3) are kept in %4 and shown in the preview.",
                    "Сканирование дало файлов: %1; из них %2 (%3) сохранены в %4 и показаны в просмотре.",
                    "本次扫描得到%1个文件，其中%2个（%3）已保存在%4中并显示在预览中。")
            .arg(QString::number(sent), QString::number(fileNames.size()), fewNames(fileNames), folder);
    // sent is not used here. Even when it is smaller than the list, the number told is that of the
    // names kept.
    return pick(language, "The scan gave %1 files (%2); all of them are kept in %3 and shown in the preview.",
                "Сканирование дало файлов: %1 (%2); все они сохранены в %3 и показаны в просмотре.",
                "本次扫描得到%1个文件（%2），均已保存在%3中并显示在预览中。")
        .arg(QString::number(fileNames.size()), fewNames(fileNames), folder);
}

QString missedFilesText(const QString& language, const QList<int>& places, int sent, const QString& folder)
{
    // sent is the whole job and places are the files that failed in it: 5 and {2, 5} give "The
    // scanner sent 5 file(s); file(s) no. 2, 5 arrived empty or not at all". places must not be
    // empty, or the sentence has a gap after "no.".
    return pick(language,
                "The scanner sent %1 file(s); file(s) no. %2 arrived empty or not at all and could not be saved "
                "in %3.",
                "Сканер отправил файлов: %1; файлы № %2 пришли пустыми или не пришли и не сохранены в %3.",
                "扫描仪发送了%1个文件；第%2个文件为空或未收到，未能保存到%3。")
        .arg(QString::number(sent), placesText(places), folder);
}

QString endsEarlyText(const QString& language, const QList<int>& places, const QString& folder)
{
    // Unlike in missedFilesText(), these files are on the disk, so the folder is named as the
    // place to find them.
    return pick(language,
                "File(s) no. %1 arrived incomplete: the picture ends early, so the page may be cut off. "
                "Saved in %2 as it came; scan the page again if it is.",
                "Файлы № %1 получены не полностью: изображение обрывается, страница может быть обрезана. "
                "Сохранено в %2 в полученном виде; при необходимости отсканируйте страницу ещё раз.",
                "第%1个文件接收不完整：图片提前结束，页面可能不全。已按收到的内容保存在%2中；如有缺失请重新扫描该页。")
        .arg(placesText(places), folder);
}

QString otherPasswordText(const QString& language, const QStringList& fileNames, const QString& folder)
{
    return pick(language, "The scanner protected %1 with a password other than yours; saved unchanged in %2.",
                "Сканер защитил %1 паролем, отличным от вашего; сохранено без изменений в %2.",
                "扫描仪已用与您的密码不同的密码保护%1；已原样保存在%2中。")
        .arg(fewNames(fileNames), folder);
}

QString idJoinFailedText(const QString& language, const QString& folder)
{
    return pick(language, "The two sides of the ID card could not be joined; both sides were kept in %1.",
                "Не удалось объединить стороны ID-карты; обе стороны сохранены в %1.",
                "无法合并身份证正反面，两面图片已保留在%1。")
        .arg(folder);
}

QString idSidesKeptText(const QString& language, const QString& folder)
{
    return pick(language, "Both sides of the ID card were kept in %1 in place of the joined card.",
                "Обе стороны ID-карты сохранены в %1 вместо объединённой карты.",
                "两面图片已代替合并后的身份证图片保留在%1。")
        .arg(folder);
}

namespace {
// What became of a card whose back is told by back (a sentence in each
// language) and whose front could not go to folder as it was (cause): kept
// in keptIn, or in folder made again. Empty when it simply went to folder.
QString frontFate(const QString& language, const char* const back[3], const QString& folder, const QString& keptIn,
                  Cause cause)
{
    // cleanPath() makes "/scans/" and "/scans" equal, so a trailing slash is not taken for another
    // folder. It works on the text alone and does not resolve links. An empty keptIn stands for
    // folder itself.
    const bool elsewhere = !keptIn.isEmpty() && QDir::cleanPath(keptIn) != QDir::cleanPath(folder);
    // The front went where it should and the folder had not been missing, so there is nothing
    // special to tell. The empty result sends the caller to its own shorter wording; any other
    // cause passed along with the same folder is not mentioned.
    if (!elsewhere && cause != Cause(kErrnoCause + ENOENT))
        return QString();
    // back must hold its texts in the order English, Russian, Chinese, as pick() chooses by
    // position. The blank parts this sentence from the one that follows.
    const QString said = pick(language, back[0], back[1], back[2]) + QLatin1Char(' ');
    // Here the cause can just be the missing folder, as every other case in the same folder has
    // returned above.
    if (!elsewhere)
        return said + pick(language, "The folder %1 was gone; it was made again and its front side was kept there.",
                           "Папки %1 больше не было; она создана заново, и лицевая сторона сохранена в ней.",
                           "文件夹%1已不存在，已重新创建并将正面保留在其中。")
                          .arg(folder);
    // The brackets below always need words, so an unknown cause is told as "the file could not be
    // written".
    const QString why = cause == Cause::None ? errnoText(language, 0) : causeText(language, cause);
    return said + pick(language, "Its front side could not be saved in %1 (%2), so it was kept in %3.",
                       "Лицевую сторону не удалось сохранить в %1 (%2), поэтому она сохранена в %3.",
                       "正面无法保存到%1（%2），已保留在%3。")
                      .arg(folder, why, keptIn);
}
} // namespace

QString idFrontKeptText(const QString& language, const QString& folder, const QString& keptIn, Cause cause)
{
    // The back side's fate is worded twice: as a full sentence here for frontFate(), and as the
    // first half of the ordinary sentence below. A change to one belongs in the other, in all
    // three languages.
    static const char* const back[3] = {"The back side of the ID card was not scanned.",
                                        "Обратная сторона ID-карты не отсканирована.", "身份证反面未扫描。"};
    // With folder "/scans", keptIn "/backup" and Cause::NoSpace this gives the sentence above,
    // then "Its front side could not be saved in /scans (no space left on the disk), so it was
    // kept in /backup."
    const QString fate = frontFate(language, back, folder, keptIn, cause);
    if (!fate.isEmpty())
        return fate;
    return pick(language, "The back side of the ID card was not scanned; its front side was kept in %1.",
                "Обратная сторона ID-карты не отсканирована; лицевая сторона сохранена в %1.",
                "身份证反面未扫描，正面已保留在%1。")
        .arg(folder);
}

QString idFrontMissingText(const QString& language)
{
    return pick(language, "The front side of the ID card did not arrive; nothing of the card was saved.",
                "Лицевая сторона ID-карты не получена; ничего из карты не сохранено.",
                "未收到身份证正面，身份证未保存。");
}

QString unseenNotesText(const QString& language, const QString& notes)
{
    // Just the heading follows the language; the notes are appended unchanged after an empty line,
    // in whatever language they were written.
    return pick(language, "The last scan ended as the program was closing:",
                "Последнее сканирование завершилось, когда программа закрывалась:",
                "上次扫描在程序关闭时结束：") +
           QStringLiteral("\n\n") + notes;
}

// Differs from idFrontKeptText() in what it says of the back side alone: here saving it failed.
// Where the front side went is settled by frontFate() in the same way.
QString idBackNotSavedText(const QString& language, const QString& folder, const QString& keptIn, Cause cause)
{
    static const char* const back[3] = {"The back side of the ID card could not be saved.",
                                        "Не удалось сохранить обратную сторону ID-карты.", "无法保存身份证反面。"};
    const QString fate = frontFate(language, back, folder, keptIn, cause);
    if (!fate.isEmpty())
        return fate;
    return pick(language, "The back side of the ID card could not be saved; its front side was kept in %1.",
                "Не удалось сохранить обратную сторону ID-карты; лицевая сторона сохранена в %1.",
                "无法保存身份证反面，正面已保留在%1。")
        .arg(folder);
}

QString idBackMissingText(const QString& language, const QString& folder, const QString& keptIn, Cause cause)
{
    static const char* const back[3] = {"The back side of the ID card did not arrive.",
                                        "Обратная сторона ID-карты не получена.", "未收到身份证反面。"};
    // cause tells why the front side could not go to folder, not why the back side is missing; the
    // back side's sentence has no reason in it.
    const QString fate = frontFate(language, back, folder, keptIn, cause);
    if (!fate.isEmpty())
        return fate;
    return pick(language, "The back side of the ID card did not arrive; its front side was kept in %1.",
                "Обратная сторона ID-карты не получена; лицевая сторона сохранена в %1.",
                "未收到身份证反面，正面已保留在%1。")
        .arg(folder);
}

QString idSideEndsEarlyText(const QString& language, bool front)
{
    if (front)
        return pick(language,
                    "The front side of the ID card arrived incomplete: its picture ends early, so the card may be "
                    "cut off. Scan the card again if it is.",
                    "Лицевая сторона ID-карты получена не полностью: изображение обрывается, карта может быть "
                    "обрезана. При необходимости отсканируйте карту ещё раз.",
                    "身份证正面接收不完整：图片提前结束，卡片可能不全；如有缺失请重新扫描。");
    return pick(language,
                "The back side of the ID card arrived incomplete: its picture ends early, so the card may be cut "
                "off. Scan the card again if it is.",
                "Обратная сторона ID-карты получена не полностью: изображение обрывается, карта может быть "
                "обрезана. При необходимости отсканируйте карту ещё раз.",
                "身份证反面接收不完整：图片提前结束，卡片可能不全；如有缺失请重新扫描。");
}

QString notDecodedText(const QString& language, const QStringList& fileNames, const QString& folder)
{
    // No cause is taken, because these files were written; it is opening them as pictures that
    // failed. notSavedText() is for files that did not reach the folder.
    return pick(language,
                "%1 could not be opened as a picture (damaged, or of a kind the program cannot read); kept in %2 "
                "as the scanner sent it.",
                "%1 не удалось открыть как изображение (файл повреждён или его формат не поддерживается); "
                "сохранено в %2 в том виде, в каком его прислал сканер.",
                "%1无法作为图片打开（文件已损坏或格式不受支持），已按扫描仪发送的原样保留在%2。")
        .arg(fewNames(fileNames), folder);
}

QString notSavedText(const QString& language, const QStringList& fileNames, const QString& folder, Cause cause)
{
    // causeText() would leave nothing after the colon for Cause::None, so the general words stand
    // in: "a.jpg could not be saved in /scans: the file could not be written."
    const QString why = cause == Cause::None ? errnoText(language, 0) : causeText(language, cause);
    return pick(language, "%1 could not be saved in %2: %3.", "Не удалось сохранить %1 в %2: %3.",
                "无法将%1保存到%2：%3。")
        .arg(fewNames(fileNames), folder, why);
}

QString pushFailedText(const QString& language, const QString& fileName, const QString& folder, Cause cause)
{
    // Falls back to the general words in the same way as notSavedText(), so the colon is followed
    // by a reason for Cause::None too.
    const QString why = cause == Cause::None ? errnoText(language, 0) : causeText(language, cause);
    return pick(language, "The pushed file %1 could not be saved in %2: %3.",
                "Не удалось сохранить присланный файл %1 в %2: %3.", "无法将推送的文件%1保存到%2：%3。")
        .arg(fileName, folder, why);
}

QString prefixRefusedText(const QString& language, const QStringList& refused)
{
    // A copy, because entries are reworded below while the caller's list stays as it is.
    QStringList shown = refused;
    for (QString& entry : shown) {
        // A blank on its own would not be seen in the list, so it is named in words. The entries
        // "/" and " " are shown as "/", two blanks, then "blanks at the start or end".
        if (entry == QLatin1String(" "))
            entry = pick(language, "blanks at the start or end", "пробелы в начале или в конце", "首尾的空格");
    }
    return pick(language, "These characters cannot be used in the file-name prefix and were removed: %1",
                "Эти символы нельзя использовать в префиксе имени файла, они удалены: %1",
                "文件名前缀不能包含以下字符，已删除：%1")
        .arg(shown.join(QStringLiteral("  ")));
}

QString cropOutsideText(const QString& language)
{
    return pick(language, "The scan area lies outside the scanned page; the page was kept uncut.",
                "Область сканирования лежит вне отсканированной страницы; страница сохранена без обрезки.",
                "扫描区域不在扫描页面内，已保留未裁剪的页面。");
}

QString cancelUnansweredText(const QString& language)
{
    // For a scanner whose state is unknown after the cancel. cancelRefusedText() is for one that
    // was seen to go on with the job.
    return pick(language,
                "The scan was stopped on this computer, but the scanner did not confirm the cancel and may still "
                "hold the job. Please check the scanner.",
                "Сканирование остановлено на этом компьютере, но сканер не подтвердил отмену и, возможно, ещё "
                "выполняет задание. Проверьте сканер.",
                "扫描已在本机停止，但扫描仪未确认取消，可能仍保留该任务。请检查扫描仪。");
}

QString cancelRefusedText(const QString& language)
{
    return pick(language,
                "The scanner did not stop: it went on with the job after every cancel. Press Cancel to ask again, "
                "or stop the job on the scanner.",
                "Сканер не остановился: он продолжил задание после каждой отмены. Нажмите «Отмена», чтобы "
                "попросить ещё раз, или остановите задание на сканере.",
                "扫描仪未停止：每次取消后它仍继续执行该任务。请再次按取消，或在扫描仪上停止该任务。");
}

QString finishedAfterCancelText(const QString& language, const QString& folder)
{
    return pick(language, "The scan was not cancelled: the scanner finished it, and its pages were kept in %1.",
                "Сканирование не отменено: сканер завершил его, страницы сохранены в %1.",
                "扫描未取消：扫描仪已完成扫描，页面已保存在%1中。")
        .arg(folder);
}

QString folderNotReadyText(const QString& language, const QString& folder, Cause cause)
{
    QString why = causeText(language, cause);
    // Cause::None has no words, yet the sentence needs a reason in its brackets, so the folder is
    // then called not writable.
    if (why.isEmpty())
        why = causeText(language, Cause::NotWritable);
    return pick(language, "No scan was started: the output folder %1 cannot be used (%2). Please choose another folder.",
                "Сканирование не начато: папку вывода %1 нельзя использовать (%2). Выберите другую папку.",
                "未开始扫描：输出文件夹%1无法使用（%2）。请选择其他文件夹。")
        .arg(folder, why);
}

// Finds out by trying: makes the folder, creates a temporary file in it, writes one byte and
// removes the file. Permissions alone would not show a full disk or a used-up quota. Cause::None
// means that a scan can be saved there at this moment. A folder that was missing, with its
// parents, is created and stays.
Cause folderReadiness(const QString& folder)
{
    // An empty path is reported like a folder that does not exist, before anything is tried on the
    // disk.
    if (folder.isEmpty())
        return Cause(kErrnoCause + ENOENT);
    // A call that succeeds need not clear errno, so it is reset before each step; otherwise an old
    // error from elsewhere could be blamed for this failure.
    errno = 0;
    // mkpath() can fail and leave errno at 0. ENOENT then stands in, so that a failure here does
    // not come back as Cause::None.
    if (!QDir().mkpath(folder))
        return causeOfWrite(folder, errno ? errno : ENOENT);
    QFile probe;
    errno = 0;
    const QString path = JivScanNaming::createTempFile(folder, probe);
    if (path.isEmpty()) {
        const int error = errno;
        const Cause cause = causeOfWrite(folder, error);
        // causeOfWrite() may find nothing to blame, but the file was not created, and Cause::None
        // would tell the caller that the folder is ready.
        return cause == Cause::None ? Cause::NotWritable : cause;
    }
    errno = 0;
    // write() may just fill QFile's buffer; flush() hands the byte to the system, where a lack of
    // space can show. The byte itself matters, as an empty file can often still be created on a
    // full disk.
    const bool written = probe.write("k", 1) == 1 && probe.flush();
    // Taken before the clean-up, whose own system calls may change errno.
    const int error = errno;
    // Done before close(), because handle() gives -1 once the file is closed. The temporary file
    // is removed whether or not the write succeeded.
    JivScanNaming::removeTemporary(path, probe.handle());
    probe.close();
    if (written)
        return Cause::None;
    const Cause cause = causeOfWrite(folder, error);
    return cause == Cause::None ? Cause::NotWritable : cause;
}

} // namespace outputTexts
