#include "outputTexts.h"

#include "common/sharedConstants.h"
#include "jivmfperrortext.h"

#include <QFileInfo>
#include <cerrno>

namespace outputTexts {

namespace {

// English, Russian, Chinese.
QString pick(const QString& language, const char* en, const char* ru, const char* zh)
{
    if (language == languageEnglish)
        return QString::fromUtf8(en);
    if (language == languageRussian)
        return QString::fromUtf8(ru);
    return QString::fromUtf8(zh);
}

} // namespace

QString causeText(const QString& language, Cause cause)
{
    switch (cause) {
    case Cause::None:
        return QString();
    case Cause::NoSpace:
        return pick(language, "no space left on the disk", "на диске нет свободного места", "磁盘空间已满");
    case Cause::NotWritable:
        return pick(language, "the folder cannot be written", "в папку невозможно записать", "文件夹无法写入");
    case Cause::NameTooLong:
        return pick(language, "the file name is too long for the file system",
                    "имя файла слишком длинное для файловой системы", "文件名对文件系统来说过长");
    case Cause::CutShort:
        return pick(language, "the transfer was cut short", "передача прервалась", "传输中断");
    }
    return QString();
}

Cause causeOfDetails(const QString& details)
{
    if (details.contains(QLatin1String(kJivSaveNoSpace)))
        return Cause::NoSpace;
    if (details.contains(QLatin1String(kJivSaveNotWritable)))
        return Cause::NotWritable;
    return Cause::None;
}

Cause causeOfWrite(const QString& folder, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return Cause::NoSpace;
    if (error == ENAMETOOLONG)
        return Cause::NameTooLong;
    const QFileInfo dir(folder);
    if (error == EACCES || error == EPERM || error == EROFS || error == ENOENT || !dir.isDir() || !dir.isWritable())
        return Cause::NotWritable;
    return Cause::None;
}

QString pagesKeptText(const QString& language, int pages, const QString& folder, Cause cause)
{
    QString text = pick(language, "%1 page(s) saved in %2 before the scan stopped.",
                        "До остановки сканирования сохранено страниц: %1, в %2.", "扫描停止前已保存%1页，位于%2。")
                       .arg(pages)
                       .arg(folder);
    const QString why = causeText(language, cause);
    if (!why.isEmpty())
        text += QLatin1Char(' ') + pick(language, "The scan stopped: %1.", "Сканирование остановлено: %1.",
                                        "扫描停止原因：%1。")
                                       .arg(why);
    return text;
}

QString conversionFailedText(const QString& language, const QString& what, const QString& why, int pages,
                             const QString& folder)
{
    return pick(language, "The conversion to %1 failed (%2). The %3 scanned page(s) were kept in %4.",
                "Не удалось преобразовать в %1 (%2). Отсканированные страницы (%3) сохранены в %4.",
                "转换为%1失败（%2）。已保留%3页扫描页面，位于%4。")
        .arg(what, why)
        .arg(pages)
        .arg(folder);
}

QString idJoinFailedText(const QString& language, const QString& folder)
{
    return pick(language, "The two sides of the ID card could not be joined; both sides were kept in %1.",
                "Не удалось объединить стороны ID-карты; обе стороны сохранены в %1.",
                "无法合并身份证正反面，两面图片已保留在%1。")
        .arg(folder);
}

QString pushFailedText(const QString& language, const QString& fileName, Cause cause)
{
    QString why = causeText(language, cause);
    if (why.isEmpty())
        why = pick(language, "the file could not be written", "файл не удалось записать", "文件无法写入");
    return pick(language, "The pushed file %1 could not be saved: %2.", "Не удалось сохранить присланный файл %1: %2.",
                "无法保存推送的文件%1：%2。")
        .arg(fileName, why);
}

} // namespace outputTexts
