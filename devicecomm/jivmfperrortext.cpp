/*
 * Turns numeric results into text: device and library codes into Chinese descriptions, the errno
 * of a failed save into an English cause. JivSaveCauseOf picks one of two fixed causes or falls
 * back to JivSaveErrnoCause, whose number JivSaveErrnoOf can read back out of a longer details
 * string. Writer and parser share one phrase, so the text itself carries the errno.
 */
#include "jivmfperrortext.h"

#include <cerrno>

#include <QHash>

QString JivMfpErrorText(int code)
{
    // Built once, on the first call, and only read afterwards. The codes have gaps: 10 has no
    // entry, so it comes back as the fallback text with the number 10 in it.
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("OK,正确")},
        {1, QStringLiteral("消息格式错误")},
        {2, QStringLiteral("消息类型错误，不支持")},
        {3, QStringLiteral("设备忙")},
        {4, QStringLiteral("管理员密码错误")},
        {5, QStringLiteral("模块接口未就绪")},
        {6, QStringLiteral("文件不存在")},
        {7, QStringLiteral("删除文件失败")},
        {8, QStringLiteral("设备连接失败")},
        {9, QStringLiteral("取消")},
        {11, QStringLiteral("模块关闭")},
        {12, QStringLiteral("任务没有找到")},
        {13, QStringLiteral("任务没有更改")},
        {14, QStringLiteral("参数错误")},
        {254, QStringLiteral("扫描参数错误")},
        {256, QStringLiteral("消息请求参数不合法")},
        {257, QStringLiteral("没有权限执行此操作")},
        {258, QStringLiteral("此操作不支持")},
        {259, QStringLiteral("超过了最大的任务队列，最大8个")},
        {260, QStringLiteral("资源不够")},
        {261, QStringLiteral("用户没有动态目录授权")},
        {262, QStringLiteral("操作失败")},
        {263, QStringLiteral("没有检测到原稿")},
        {264, QStringLiteral("Vkey不合法")},
        {265, QStringLiteral("指定资源不存在")},
        {266, QStringLiteral("物理错误")},
        {267, QStringLiteral("系统错误")},
        {268, QStringLiteral("扫描开启错误")},
        {269, QStringLiteral("错误未知")},
        {270, QStringLiteral("扫描获取文件失败")},
        {1280, QStringLiteral("纸盒空")},
        {1281, QStringLiteral("纸盒数量少")},
        {1283, QStringLiteral("服务生成文件失败")},
        {kJivErrTooManyFiles, QStringLiteral("文件过多")},
    };
    const auto it = texts.constFind(code);
    if (it != texts.constEnd())
        return it.value();
    return QStringLiteral("错误码:%1").arg(code);
}

const char* const kJivSaveNoSpace = "no space left on the disk";
const char* const kJivSaveNotWritable = "the save folder cannot be written";

namespace {
// Written by JivSaveErrnoCause and searched for by JivSaveErrnoOf, which also relies on the
// closing parenthesis that follows the number.
const char* const kSaveErrnoWords = "the file could not be written (errno ";
} // namespace

QString JivSaveErrnoCause(int error)
{
    return QString::fromLatin1(kSaveErrnoWords) + QString::number(error) + QLatin1Char(')');
}

QString JivSaveCauseOf(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QString::fromLatin1(kJivSaveNoSpace);
    if (error == 0 || error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR)
        return QString::fromLatin1(kJivSaveNotWritable);
    return JivSaveErrnoCause(error);
}

// Details holding "(errno 5)" after the phrase give 5. The two fixed causes lack the phrase, so an
// ENOSPC reported through JivSaveCauseOf reads back as 0.
int JivSaveErrnoOf(const QString& details)
{
    const int at = details.indexOf(QLatin1String(kSaveErrnoWords));
    if (at < 0)
        return 0;
    const int from = at + int(qstrlen(kSaveErrnoWords));
    const int end = details.indexOf(QLatin1Char(')'), from);
    bool ok = false;
    const int error = details.mid(from, end - from).toInt(&ok);
    return ok && error > 0 ? error : 0;
}
