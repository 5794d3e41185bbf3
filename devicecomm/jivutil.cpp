/*
 * Small helpers used on their own: little-endian numbers from bytes, typed values from JSON, dates
 * and other texts, a local address, a wait, a short HTTP fetch, text cut from HTML and a plain log
 * file. They keep no state between calls. Lookups that find nothing answer with a default or an
 * empty string and do not report why. SleepMs and HttpGet run a nested event loop, so other events
 * of the calling thread are handled before they return.
 */
#include "jivutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {
// Bytes outside the data count as 0: from the bytes 34 12, index 0 with width 2 gives 0x1234, and
// index 1 gives 0x12.
quint32 readLe(const QByteArray& data, int index, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i) {
        // Worked out in 64 bits, so an index near the largest int cannot overflow.
        const qint64 pos = qint64(index) + i;
        if (pos < 0 || pos >= data.size())
            continue;
        // Through uchar, as a plain char from 0x80 up could be negative and would set all the
        // higher bits.
        v |= quint32(uchar(data[int(pos)])) << (8 * i);
    }
    return v;
}

// The first member with this name whose type is accepted; one of the wrong type is passed over, so
// {"a":"x","a":5} still yields 5 for an int. The pointer is into doc and lasts no longer than it.
template <typename Accept>
const rapidjson::Value* findMember(const rapidjson::Document& doc, const QString& key, Accept accept)
{
    if (!doc.IsObject())
        return nullptr;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const QString name = QString::fromUtf8(it->name.GetString(), int(it->name.GetStringLength()));
        if (name == key && accept(it->value))
            return &it->value;
    }
    return nullptr;
}
} // namespace

quint32 JivUtil::GetUint32(QByteArray& data, int index) { return readLe(data, index, 4); }
quint16 JivUtil::GetUint16(QByteArray& data, int index) { return quint16(readLe(data, index, 2)); }
quint8 JivUtil::GetUint8(QByteArray& data, int index) { return quint8(readLe(data, index, 1)); }

int JivUtil::GetIntValue(const rapidjson::Document& doc, const QString& key, int defaultValue)
{
    // A number with a fraction part or beyond the int range is not an int here and gives the
    // default.
    const rapidjson::Value* v = findMember(doc, key, [](const rapidjson::Value& val) { return val.IsInt(); });
    return v ? v->GetInt() : defaultValue;
}

bool JivUtil::GetBoolValue(const rapidjson::Document& doc, const QString& key, bool defaultValue)
{
    const rapidjson::Value* v = findMember(doc, key, [](const rapidjson::Value& val) { return val.IsBool(); });
    return v ? v->GetBool() : defaultValue;
}

QString JivUtil::GetStringValue(const rapidjson::Document& doc, const QString& key, QString defaultValue)
{
    const rapidjson::Value* v = findMember(doc, key, [](const rapidjson::Value& val) { return val.IsString(); });
    // An empty string counts as missing.
    if (!v || v->GetStringLength() == 0)
        return defaultValue;
    return QString::fromUtf8(v->GetString(), int(v->GetStringLength()));
}

QString JivUtil::ParseJsonValue(const QString& json, const QString& keyPath)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError)
        return QString();
    QJsonObject obj = doc.isObject() ? doc.object() : QJsonObject();
    // Empty parts are dropped, so "a//b" is the same path as "a/b".
    const QStringList parts = keyPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (int i = 0; i + 1 < parts.size(); ++i) {
        if (!obj.contains(parts[i]))
            return QString();
        // A value that is no object turns into an empty one, and the next step then finds no key.
        obj = obj.value(parts[i]).toObject();
    }
    const QString& last = parts.last();
    if (!obj.contains(last))
        return QString();
    const QJsonValue v = obj.value(last);
    switch (v.type()) {
    case QJsonValue::Double:
        // Six significant digits: 200 gives "200", 1234567 gives "1.23457e+06".
        return QString::number(v.toDouble(), 'g', 6);
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects give the same empty text as a missing key.
    default:
        return QString();
    }
}

QString JivUtil::GetApplicationDir() { return QCoreApplication::applicationDirPath(); }

QString JivUtil::GetCurDate() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd")); }

QString JivUtil::GetCurTime() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")); }

QString JivUtil::GetGuid() { return QUuid::createUuid().toString(QUuid::WithBraces).toLower(); }

QString JivUtil::BoolToStr(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString JivUtil::GetLocalAddress()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    // The first match in the system's order; with several network interfaces this need not be the
    // one that reaches a given device.
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && a != loopback)
            return a.toString();
    }
    return loopback.toString();
}

void JivUtil::SleepMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    // Timers, slots and user input go on during the wait, so the caller's objects may have
    // changed, or the caller been entered again, when it returns.
    loop.exec(QEventLoop::AllEvents);
}

QByteArray JivUtil::HttpGet(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address);
    auto* manager = new QNetworkAccessManager();
    manager->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    // Redirects are not followed, so the answer can be checked for one below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager->get(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(3000);
    // The loop ends on the reply or after 3 seconds, whichever is first. User input is held back
    // meanwhile, so a click cannot start something else in the middle.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Noted before abort(), which finishes the reply itself.
    const bool timedOut = !reply->isFinished();
    timer.stop();

    QByteArray bytes = reply->readAll();
    // After a timeout these checks are skipped, and the bytes that came so far are returned.
    if (!timedOut) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        QString message;
        // A redirect is kept out of this branch to get its own message; status 300 counts as one
        // even without a target address.
        if (reply->error() != QNetworkReply::NoError && !redirect.isValid() && status != 300)
            message = reply->errorString();
        else if (status == 300 || redirect.isValid())
            message = QStringLiteral("发生重定向(%1)，不允许此情况").arg(status);
        if (!message.isEmpty()) {
            qDebug() << "HttpGet err " << message;
            // An error page's body is dropped, so the caller gets nothing rather than text it
            // might take for the answer.
            bytes.clear();
        }
    }
    reply->abort();
    reply->deleteLater();
    delete manager;
    return bytes;
}

// The text between secondMark and endMark, looked for after firstMark, less the characters in
// dropChars. In "<td>IP</td><td>1 2</td>" the marks "IP", "<td>" and "</td>" with " " dropped give
// "12".
QString JivUtil::ParseHtml(QString& text, QString firstMark, QString secondMark, QString endMark, QString dropChars)
{
    const int first = text.indexOf(firstMark, 0, Qt::CaseSensitive);
    if (first < 0)
        return QString();
    const int second = text.indexOf(secondMark, first + firstMark.size(), Qt::CaseSensitive);
    if (second < 0)
        return QString();
    // The end mark is searched from here on, so an earlier one, like the "</td>" right after the
    // first mark, does not count.
    const int start = second + secondMark.size();
    const int end = text.indexOf(endMark, start, Qt::CaseSensitive);
    if (end < 0)
        return QString();
    QString out;
    out.reserve(end - start);
    for (int i = start; i < end; ++i) {
        if (!dropChars.contains(text.at(i)))
            out.append(text.at(i));
    }
    return out;
}

void JivUtil::LogInfo(QString text)
{
    QFile file(GetApplicationDir() + QStringLiteral("/err.log"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    // Declared after the file, so it is destroyed first and flushes its text while the file is
    // still open.
    QTextStream out(&file);
    out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "#" << text << "\n";
}

JivMfpComm::JivMfpComm() = default;
// Reckoned unsigned because signed overflow is undefined; the result wraps instead, so 2147483647
// + 1 gives -2147483648. Sub and Multi do the same.
int JivMfpComm::Sum(int a, int b) { return int(quint32(a) + quint32(b)); }
int JivMfpComm::Sub(int a, int b) { return int(quint32(a) - quint32(b)); }
int JivMfpComm::Multi(int a, int b) { return int(quint32(a) * quint32(b)); }
