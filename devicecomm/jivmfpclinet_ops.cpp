// Configuration and state queries, scan cancel, copy control and print.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframeloop.h"
#include "jivjsonio.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDebug>
#include <QFileInfo>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

using MessagePtr = std::unique_ptr<JivMfpMessage>;

enum class Query { Config, State };

// Sends one query and skips replies to other requests until the matching one
// arrives, nothing more can be read, or the exchange's time-out has passed
// since the query was sent. Null when no matching reply came.
template <typename Result>
Result* queryDevice(JivMfpClinet& client, Query kind, JivMfpMsgType type, const QString& json)
{
    const bool state = kind == Query::State;
    // One deadline for the query and every read after it.
    jivcomm::ExchangeClock clock(client);
    jivcomm::SkipCounter skipped(clock);

    MessagePtr reply(client.Request(type, json, QString()));
    if (!reply) {
        if (state)
            qDebug() << "get State device state is null";
        else
            JLOG_WARN("get device config is null");
        return nullptr;
    }
    const auto passOver = [&](const JivMfpMessage& other, bool logged) {
        if (!logged)
            return true;
        const QString stale = JivTrace::json(other.json);
        if (state)
            JLOG_INFO("get state type not same send type is {} recv type is {} json is {}", int(type),
                      other.msgType, stale);
        else
            JLOG_INFO("get config type not same send type is {} recv type is {} json is {}", int(type),
                      other.msgType, stale);
        if (clock.expired())
            return true;
        if (client.getDeviceType() == 2) {
            if (state)
                JLOG_WARN("q5700 net get state only read data");
            else
                JLOG_WARN("q5700 net only read data");
        } else {
            if (state)
                JLOG_WARN("get state only read data");
            else
                JLOG_WARN("only read data");
        }
        return true;
    };
    const jivcomm::AnswerEnd end = jivcomm::awaitAnswer(client, clock, skipped, quint16(type), reply, passOver);
    if (end == jivcomm::AnswerEnd::Expired) {
        JLOG_WARN("no matching reply within {} ms, {} replies to other requests passed over", clock.timeOutMs(),
                  skipped.count());
        return nullptr;
    }
    if (end != jivcomm::AnswerEnd::Answered || reply->readFailed) {
        if (state)
            JLOG_INFO("get state read ret null then quit");
        else
            JLOG_INFO("read ret null then quit");
        return nullptr;
    }
    if (state)
        JLOG_INFO("get state type is same send type is {} recv type is {} ", int(type), reply->msgType);
    else
        JLOG_INFO("get config type is same send type is {} recv type is {} ", int(type), reply->msgType);
    return new Result(reply->json);
}

// ErrorCode, Description and ErrorDetails taken as texts.
void fillBase(JivMfpBaseResult& r, const QString& json)
{
    r.ErrorCode = jivcomm::errorCodeOf(json);
    r.Description = JivUtil::ParseJsonValue(json, QStringLiteral("Description"));
    r.ErrorDetails = JivUtil::ParseJsonValue(json, QStringLiteral("ErrorDetails"));
}

QString taskJson(const QString& taskId)
{
    JivMfpTaskParam task(QStringLiteral("{}"));
    task.TaskId = taskId;
    return task.toJson();
}

} // namespace

// Copy task requests: the record is filled from the answer (strays passed over).
JivMfpBaseResult* JivMfpClinet::copyTaskRequest(quint16 type, const QString& taskId)
{
    JivMfpMessage request(type, taskJson(taskId));
    MessagePtr reply(requestAnswer(&request));
    if (!reply)
        return nullptr;
    auto* result = new JivMfpBaseResult();
    fillBase(*result, reply->json);
    return result;
}

namespace {

void setFailure(JivMfpBaseResult& r, int code, const QString& details)
{
    r.ErrorCode = code;
    r.Description = JivMfpErrorText(code);
    r.ErrorDetails = details;
}

} // namespace

JivMfpGetConfigResult* JivMfpClinet::GetDeviceConfig(QString keywords, QString clientVersion)
{
    JivMfpGetConfigParam param(QStringLiteral("{}"));
    param.Keywords = keywords;
    param.ClientVersion = clientVersion;
    const LinkHold hold(*this);
    return queryDevice<JivMfpGetConfigResult>(*this, Query::Config, JIV_MSG_GET_CONFIG, param.toJson());
}

JivMfpGetDeviceStateResult* JivMfpClinet::GetDeviceState(QString keywords, bool checkMachineState)
{
    JivMfpGetStateParam param(QStringLiteral("{}"));
    param.Keywords = keywords;
    param.CheckMachineState = checkMachineState;
    const LinkHold hold(*this);
    return queryDevice<JivMfpGetDeviceStateResult>(*this, Query::State, JIV_MSG_GET_DEVICE_STATE, param.toJson());
}

JivMfpBaseResult* JivMfpClinet::CancelScan(const QString& taskId, int replyWithinMs)
{
    JLOG_INFO("cacel scan taskid {}", taskId);
    // Raised first: a scan that runs on this client sees it at its next check
    // (between polls, passes and body chunks) and gives the link back.
    m_cancelScan = true;
    {
        std::lock_guard<std::mutex> lock(m_depthMutex);
        if (m_scanProcDepth > 0 && m_transport)
            m_transport->interruptWaits();
    }
    // What the scan may still be in before it looks: a poll or busy wait, or
    // a wait for a silent device cut to the interrupt's grace.
    const int busyMs = replyWithinMs >= 0 ? replyWithinMs
                                          : qMax(m_transport ? m_transport->exchangeTimeOutMs() : 0,
                                                 qMax(m_pollWaitMs, m_busyWaitMs));
    std::unique_lock<std::recursive_timed_mutex> exchange(m_exchangeMutex, std::defer_lock);
    if (!exchange.try_lock_for(std::chrono::milliseconds(busyMs + 4 * JivMfpClientBase::kInterruptGraceMs))) {
        JLOG_WARN("cancel scan: the link stayed busy, the cancel flag stays raised");
        return nullptr;
    }
    m_cancelScan = false;
    return sendCancel(taskId, replyWithinMs);
}

QString JivMfpClinet::ScanTaskState(const QString& taskId, int replyWithinMs)
{
    if (m_deviceType == 2)
        return QString(); // the Q5700 stream is asked no state
    const LinkHold hold(*this);
    jivcomm::ExchangeClock clock(*this, replyWithinMs);
    JivMfpMessage query(JIV_MSG_SCAN_QUERY_STATE, taskJson(taskId));
    MessagePtr reply(requestAnswer(&query));
    if (!reply || reply->readFailed || reply->msgType != JIV_MSG_SCAN_QUERY_STATE)
        return QString();
    const JivMfpScanQueryStateResult state(reply->json);
    JLOG_INFO("scan task {} state {} (answer names task {})", taskId, state.State, state.TaskId);
    if (!state.TaskId.isEmpty() && state.TaskId != taskId)
        return QString(); // another task's state says nothing of this one
    return state.State;
}

JivMfpBaseResult* JivMfpClinet::sendCancel(const QString& taskId, int replyWithinMs)
{
    MessagePtr reply;
    {
        const LinkHold hold(*this);
        // with replyWithinMs, this deadline rather than the transport's time-out ends the exchange
        jivcomm::ExchangeClock clock(*this, replyWithinMs);
        jivcomm::SkipCounter skipped(clock);
        reply.reset(Request(JIV_MSG_SCAN_CANCEL, taskJson(taskId), QString()));
        if (reply) {
            // The cancel's answer is of its own type: a stream the device
            // still sends, a late reply to another request or a frame nobody
            // asked for is passed over (left on the link, it would be taken
            // for the answer of the next request).
            jivcomm::awaitAnswer(*this, clock, skipped, JIV_MSG_SCAN_CANCEL, reply,
                                 [](const JivMfpMessage& other, bool logged) {
                                     if (other.readFailed)
                                         return false; // a read that failed: no answer came
                                     if (logged)
                                         JLOG_WARN("cacel scan get data msgtype check: type {} passed over: {}",
                                                   other.msgType, JivTrace::json(other.json));
                                     return true;
                                 });
        }
    }
    if (reply && reply->readFailed) {
        // what the exchange made of a read that failed (a body that broke
        // off, was stopped or passed the time-out): no answer of the device
        JLOG_INFO("cancel scan got no answer: {}", JivTrace::json(reply->json));
        reply.reset();
    }
    if (!reply) {
        JLOG_INFO("cancel scan ret null");
        return nullptr;
    }
    JLOG_WARN("cacel scan ret msgType is {} json is {}", reply->msgType, JivTrace::json(reply->json));
    auto* result = new JivMfpBaseResult();
    fillBase(*result, reply->json);
    result->replyType = reply->msgType;
    return result;
}

JivMfpCopyStartResult* JivMfpClinet::StartCopy(JivMfpCopyStartParam* param)
{
    if (!param)
        return nullptr;
    JivMfpMessage request(JIV_MSG_COPY_START, param->toJson());
    MessagePtr reply(requestAnswer(&request));
    if (!reply)
        return nullptr;
    return new JivMfpCopyStartResult(reply->json);
}

JivMfpBaseResult* JivMfpClinet::EndScanCopy(const QString& taskId)
{
    return copyTaskRequest(JIV_MSG_COPY_SCAN_END, taskId);
}

JivMfpBaseResult* JivMfpClinet::ContinueCopy(const QString& taskId)
{
    return copyTaskRequest(JIV_MSG_COPY_CONTINUE, taskId);
}

JivMfpBaseResult* JivMfpClinet::CancelCopy(const QString& taskId)
{
    return copyTaskRequest(JIV_MSG_COPY_CANCEL, taskId);
}

void JivMfpClinet::setPrintPolling(int intervalMs, int maxPolls)
{
    m_printPollMs = qMax(0, intervalMs);
    m_printMaxPolls = qMax(1, maxPolls);
}

JivMfpPrintStartResult* JivMfpClinet::PrintFile(JivMfpPrintStartParam* param, const QString& filePath)
{
    auto* result = new JivMfpPrintStartResult(QString());
    if (!param) {
        setFailure(*result, 14, QStringLiteral("no print parameters"));
        return result;
    }
    // An empty path sends no document (the device may print from HttpUrl); a
    // path that names no readable file would send an empty job.
    if (!filePath.isEmpty()) {
        const QFileInfo info(filePath);
        if (!info.isFile() || !info.isReadable()) {
            JLOG_WARN("print file {} not found or not readable", filePath);
            setFailure(*result, 6, QStringLiteral("print file not found: ") + filePath);
            return result;
        }
    }

    const LinkHold hold(*this);
    JivMfpMessage start(JIV_MSG_PRINT_START, param->toJson(), filePath);
    MessagePtr reply(requestAnswer(&start));
    if (!reply) {
        JLOG_WARN("print start got no reply");
        setFailure(*result, 8, QStringLiteral("print start got no reply"));
        return result;
    }
    if (!jivjson::Reader(reply->json).ok()) {
        JLOG_WARN("print start reply type {} is not a JSON object: {}", reply->msgType,
                  JivTrace::json(reply->json));
        setFailure(*result, 269, QStringLiteral("print start reply unreadable"));
        return result;
    }
    *result = JivMfpPrintStartResult(reply->json);
    reply.reset();
    if (result->ErrorCode != 0)
        return result;

    JivMfpMessage query(JIV_MSG_PRINT_QUERY_STATE, taskJson(result->TaskId));
    for (int poll = 1;; ++poll) {
        MessagePtr stateReply(requestAnswer(&query));
        if (!stateReply) {
            JLOG_WARN("print state query {} got no reply, task {}", poll, result->TaskId);
            setFailure(*result, 8, QStringLiteral("print state query got no reply"));
            break;
        }
        const JivMfpScanQueryStateResult state(stateReply->json);
        qDebug().noquote() << JivTrace::json(stateReply->json);
        stateReply.reset();
        qDebug() << "stat=" << state.State << " has print:" << state.PageCount;
        if (state.State == QLatin1String("FINISHED") || state.State == QLatin1String("CANCELED"))
            break;
        if (state.State == QLatin1String("ERROR")) {
            JLOG_WARN("print task {} state error: {} {}", result->TaskId, state.Description, state.ErrorDetails);
            setFailure(*result, 267,
                       QStringLiteral("print error state: %1 %2").arg(state.Description, state.ErrorDetails).trimmed());
            break;
        }
        if (poll >= m_printMaxPolls) {
            JLOG_WARN("print task {} not finished after {} state queries, last state {}", result->TaskId, poll,
                      state.State);
            setFailure(*result, 269, QStringLiteral("print not finished after %1 state queries").arg(poll));
            break;
        }
        JivUtil::SleepMs(m_printPollMs);
    }
    return result;
}
