// Request exchange and read-only exchange of JivMfpClinet.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframe.h"
#include "jivframeloop.h"
#include "jivq5700stream.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"
#include "jivtmpfile.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDebug>
#include <QFile>
#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kRequestPiece = 1024;
constexpr qint64 kWinUsbPiece = 8192;

JivMfpMessage* failedTransfer(const QString& text)
{
    return JivMfpMessage::failedRead(text);
}

} // namespace

JivMfpMessage* JivMfpClinet::Request(JivMfpMsgType type, const QString& json, const QString& filePath)
{
    JivMfpMessage msg(quint16(type), json, filePath);
    return Request(&msg);
}

JivMfpMessage* JivMfpClinet::Request(JivMfpMessage* request)
{
    if (!request)
        return nullptr;
    const LinkHold hold(*this);
    qDebug() << "Request....................";
    qDebug().noquote() << "send: cmdType=" << request->msgType << ",json=" << JivTrace::json(request->json);
    if (!m_transport)
        return nullptr;
    settleLink();
    if (!writeRequest(*request))
        return nullptr;
    oweAnswer(request->msgType);

    // the reply is awaited from here on
    jivcomm::ExchangeClock clock(*this);
    if (!m_transport->waitForReadyRead()) {
        qDebug() << "not ----接收消息";
        JLOG_INFO("wait not get data");
        return nullptr;
    }
    return readReply(ReadMode::Request, clock, request->msgType);
}

JivMfpMessage* JivMfpClinet::RequestOnlyRead(JivMfpMessage* request)
{
    if (!m_transport)
        return nullptr;
    const LinkHold hold(*this);
    jivcomm::ExchangeClock clock(*this);
    if (clock.mayLog())
        qDebug() << "RequestOnlyRead....................";
    // the request sent before tells which body was asked for
    return readReply(ReadMode::OnlyRead, clock, request ? request->msgType : 0);
}

JivMfpMessage* JivMfpClinet::requestAnswer(JivMfpMessage* request)
{
    const LinkHold hold(*this);
    // one deadline for the request and every stray passed over after it
    jivcomm::ExchangeClock clock(*this);
    jivcomm::SkipCounter skipped(clock);
    std::unique_ptr<JivMfpMessage> reply(Request(request));
    while (reply && !jivcomm::answersRequest(request->msgType, *reply)) {
        if (skipped.pass())
            JLOG_WARN("request of type {:#06x} answered first by a reply of type {:#06x}, passed over: {}",
                      request->msgType, reply->msgType, JivTrace::json(reply->json));
        reply.reset();
        if (clock.expired() || !m_transport->waitForReadyRead())
            break;
        // read as the request's own answer: a Q5700 file with what follows it
        reply.reset(readReply(ReadMode::Request, clock, request->msgType));
    }
    return reply.release();
}

bool JivMfpClinet::writeRequest(const JivMfpMessage& request)
{
    const QByteArray json = request.json.toUtf8();
    QFile body;
    qint64 bodySize = 0;
    if (!request.filePath.isEmpty()) {
        body.setFileName(request.filePath);
        if (body.exists())
            bodySize = body.size();
    }
    if (!JivFrame::sizesFit(json.size(), bodySize)) {
        JLOG_ERROR("request too large to frame: json {} bytes, body {} bytes", json.size(), bodySize);
        return false;
    }
    if (bodySize > 0 && !body.open(QIODevice::ReadOnly)) {
        JLOG_ERROR("cannot open request file {} : {}", request.filePath, body.errorString());
        return false;
    }

    const QByteArray head = JivFrame::header(quint32(JivFrame::kOverhead + json.size() + bodySize), request.msgType,
                                             quint16(m_dataSendType), quint16(json.size()));
    // magic, total length, type, data-send type, JSON length: one write each
    static const int fieldWidths[] = {2, 4, 2, 2, 2};
    int offset = 0;
    for (int i = 0; i < 5; ++i) {
        if (m_transport->WriteData(head.constData() + offset, fieldWidths[i]) <= 0) {
            if (i == 0)
                JLOG_INFO("write fail");
            return false;
        }
        offset += fieldWidths[i];
    }
    if (!json.isEmpty()) {
        if (m_dataSendType != 0 && m_dataSendType != 1)
            return false;
        const QByteArray wire = JivFrame::encodeJson(json, quint16(m_dataSendType));
        if (m_transport->WriteData(wire.constData(), wire.size()) <= 0)
            return false;
    }
    if (bodySize > 0) {
        char piece[kRequestPiece];
        qint64 sent = 0;
        while (sent < bodySize) {
            const qint64 n = body.read(piece, qMin(kRequestPiece, bodySize - sent));
            if (n <= 0) {
                JLOG_ERROR("request file {} ended after {} of {} bytes, request abandoned", request.filePath, sent,
                           bodySize);
                return false;
            }
            if (m_transport->WriteData(piece, n) <= 0)
                return false;
            sent += n;
        }
    }
    const QByteArray tail = JivFrame::trailer();
    return m_transport->WriteData(tail.constData(), tail.size()) > 0;
}

JivMfpMessage* JivMfpClinet::readReply(ReadMode mode, jivcomm::ExchangeClock& clock, quint16 requestType)
{
    for (;;) {
        m_receivedFile.clear();
        m_receivedApart = false;
        m_saveFailure.clear();
        m_streamStop = jivcomm::StreamStop::None;
        m_deviceCancel = false;
        m_frameTypeRead = -1;
        std::unique_ptr<JivMfpMessage> reply(m_usbFlag ? readPlainUsb(mode, clock, requestType)
                                                       : readGeneral(mode, clock, requestType));
        if (m_frameTypeRead < 0)
            return reply.release();
        const quint16 answers = quint16(m_frameTypeRead + kJivReplyBit);
        bool givenUp = false;
        const AnswerOf of = settleAnswer(answers, &givenUp);
        if (givenUp && answers == JIV_MSG_SCAN_START && reply && !reply->readFailed)
            keepLateStartTask(*reply);
        if (of != AnswerOf::EarlierRequest || (reply && reply->readFailed))
            return reply.release();
        // the late answer of a request given up before: read, dropped, and
        // the answer of this one still awaited
        if (clock.mayLog())
            JLOG_WARN("late answer of type {:#06x} to an earlier request dropped: {}", answers,
                      reply ? JivTrace::json(reply->json) : QStringLiteral("(broken frame)"));
        reply.reset();
        if (clock.expired() || !m_transport->waitForReadyRead())
            return nullptr;
    }
}

void JivMfpClinet::oweAnswer(quint16 requestType)
{
    ++m_requestSeq;
    if (requestType == JIV_MSG_SCAN_GET_FILE)
        return;
    // the device answers in order: an older request of this type whose
    // answer never came is owed none any more, the next answer is this one's
    m_owed.erase(std::remove_if(m_owed.begin(), m_owed.end(),
                                [requestType](const OwedAnswer& o) { return o.type == requestType; }),
                 m_owed.end());
    OwedAnswer owed;
    owed.seq = m_requestSeq;
    owed.type = requestType;
    m_owed.append(owed);
}

namespace {
bool givenUpRequest(const QDeadlineTimer& until) { return !until.isForever(); }
} // namespace

JivMfpClinet::AnswerOf JivMfpClinet::settleAnswer(quint16 replyType, bool* givenUp)
{
    m_owed.erase(std::remove_if(m_owed.begin(), m_owed.end(),
                                [](const OwedAnswer& o) { return givenUpRequest(o.until) && o.until.hasExpired(); }),
                 m_owed.end());
    const auto found = std::find_if(m_owed.begin(), m_owed.end(),
                                    [replyType](const OwedAnswer& o) { return o.type == replyType; });
    if (found == m_owed.end())
        return AnswerOf::Unknown;
    const bool mine = found->seq == m_requestSeq;
    *givenUp = givenUpRequest(found->until);
    // only this request is settled: an older one given up may still be
    // answered late (its answer came after one taken for a newer request)
    m_owed.erase(found);
    return mine ? AnswerOf::ThisRequest : AnswerOf::EarlierRequest;
}

bool JivMfpClinet::cutStartOwed()
{
    return std::any_of(m_owed.begin(), m_owed.end(), [](const OwedAnswer& o) {
        return o.type == JIV_MSG_SCAN_START && givenUpRequest(o.until) && !o.until.hasExpired();
    });
}

void JivMfpClinet::keepLateStartTask(const JivMfpMessage& reply)
{
    const JivMfpScanStartResult start(reply.json);
    if (start.ErrorCode != 0 || start.TaskId.isEmpty())
        return;
    JLOG_WARN("late answer of a scan start given up names task {}: kept as the scan task id", start.TaskId);
    setScanTaskID(start.TaskId);
    m_lateStartTask = start.TaskId;
}

bool JivMfpClinet::scanStartAnswerOwed()
{
    const LinkHold hold(*this);
    return cutStartOwed();
}

QString JivMfpClinet::awaitCutStartTask(int withinMs)
{
    const LinkHold hold(*this);
    if (!m_transport || !cutStartOwed())
        return QString();
    JLOG_INFO("scan start cut before its answer: its task awaited for {} ms", withinMs);
    // the interrupt that cut the start is spent; a later one ends this wait
    m_transport->clearInterrupt();
    settleLink();
    if (!cutStartOwed())
        return QString(); // the link was opened again: no answer comes on it
    m_lateStartTask.clear();
    jivcomm::ExchangeClock clock(*this, qMax(0, withinMs));
    while (cutStartOwed() && !m_exitFlag && !clock.expired() && m_transport->waitForReadyRead()) {
        // read and dropped; the start's answer leaves its task behind
        std::unique_ptr<JivMfpMessage> frame(readReply(ReadMode::OnlyRead, clock, 0));
        if (!frame)
            break;
    }
    if (m_lateStartTask.isEmpty())
        JLOG_WARN("the cut scan start named no task within {} ms", withinMs);
    return m_lateStartTask;
}

void JivMfpClinet::exchangeEnded(int timeOutMs)
{
    const auto open = std::find_if(m_owed.begin(), m_owed.end(), [this](const OwedAnswer& o) {
        return o.seq == m_requestSeq && o.until.isForever();
    });
    if (open == m_owed.end() || !m_transport)
        return;
    // Cut short for a scan's cancel (an interrupt with a grace), or by the
    // caller's own bound: the device may still answer. The device's whole
    // time passed, or the link is being left (the exit, an interrupt
    // outside a scan): no answer is awaited any more.
    const int full = m_transport->exchangeTimeOutMs();
    const bool forCancel = m_transport->waitsInterrupted() && m_transport->interruptGraceMs() > 0;
    if (m_exitFlag || (!forCancel && timeOutMs >= full)) {
        m_owed.erase(open);
        return;
    }
    open->until = QDeadlineTimer(full);
    JLOG_INFO("request of type {:#06x} left before its answer came: a late answer within {} ms is dropped",
              open->type, full);
}

void JivMfpClinet::leavePendingPiece()
{
    if (m_pendingRest > 0 && m_transport)
        m_transport->leaveOnLink(m_pendingRest + 2); // its body's rest and trailer
    m_pendingRest = 0;
    pendingPiece.clear();
}

void JivMfpClinet::settleLink()
{
    if (m_reopenOwed && !m_transport->isConnectedFlag()) {
        // an earlier reopen failed: this request opens the link again, within its own bound
        reopenLink();
        return;
    }
    const qint64 rest = m_transport->takeLinkRest();
    if (rest <= 0 || !m_transport->isConnectedFlag())
        return;
    if (m_exitFlag) {
        m_transport->leaveOnLink(rest); // the link is being left: nothing is waited for
        return;
    }
    jivcomm::ExchangeState* outer = m_transport->boundExchange();
    const qint64 exchangeMs = outer && !outer->deadline.isForever() ? outer->deadline.remainingTime()
                                                                    : qint64(m_transport->exchangeTimeOutMs());
    const int budgetMs = int(qBound<qint64>(0, exchangeMs / 2, kDrainMs));
    jivcomm::ExchangeState drain;
    drain.deadline = QDeadlineTimer(budgetMs);
    drain.quietReads = true;
    drain.quietFrames = true;
    m_transport->bindExchange(&drain);
    qint64 left = rest;
    while (left > 0 && !drain.deadline.hasExpired() && !m_exitFlag) {
        const QByteArray chunk = m_transport->ReadData(qMin<qint64>(left, 256 * 1024));
        if (!chunk.isEmpty()) {
            left -= chunk.size();
            continue;
        }
        if (!m_transport->waitForReadyRead())
            break;
    }
    m_transport->bindExchange(outer);
    if (left <= 0) {
        JLOG_INFO("passed over the {} bytes left of a frame read no further", rest);
        return;
    }
    JLOG_WARN("{} of {} bytes left of a frame read no further did not come within {} ms: the link is opened again",
              left, rest, budgetMs);
    Disconect();
    reopenLink();
}

void JivMfpClinet::reopenLink()
{
    // the link stays closed (and this stays owed) until a reopen succeeds
    m_reopenOwed = true;
    jivcomm::ExchangeState* outer = m_transport->boundExchange();
    if (m_exitFlag || (outer && outer->deadline.hasExpired())) {
        JLOG_WARN("link not opened again: {}", m_exitFlag ? "the exit" : "the request's time is over");
        return;
    }
    // the transport's connect keeps to the bound exchange's deadline and ends on the exit flag
    if (ConnectDevice())
        return;
    JLOG_WARN("link not opened again; the next request tries anew");
    m_reopenOwed = true;
}

bool JivMfpClinet::bodyAsked(quint16 requestType, quint16 frameType) const
{
    return requestType == JIV_MSG_SCAN_GET_FILE && frameType == kJivFrameFileData;
}

bool JivMfpClinet::bodyKept(jivcomm::ExchangeClock& clock, bool asked, quint16 frameType, qint64 bodyLength) const
{
    if (!asked) {
        if (clock.mayLog())
            JLOG_WARN("body of {} bytes on a frame of type {:#06x} that no request asked for, read and dropped",
                      bodyLength, frameType);
        return false;
    }
    if (m_savePath.isEmpty()) {
        if (clock.mayLog())
            JLOG_WARN("no save folder set, file body is read and discarded");
        return false;
    }
    return true;
}

// A received body takes the reply's file name by the placement rule (a name
// that names no file takes a generated one); nothing in the folder is replaced.
JivMfpMessage* JivMfpClinet::storeReceivedFile(jivcomm::TmpFile& tmp, JivMfpMessage* reply, bool logRename)
{
    const JivScanNaming::Placed placed = tmp.storeAs(jivcomm::checkedFileName(reply->json));
    m_receivedFile = placed.path;
    if (logRename)
        JLOG_WARN("tmpfile rename {} {}", placed.path.isEmpty() ? placed.target : placed.path, placed.renamed);
    qDebug() << "file " << (placed.path.isEmpty() ? placed.target : placed.path) << " create " << placed.renamed;
    return reply;
}

// A body stopped by a limit, a cancel or the exit: what came of it is dropped
// and the reason kept for the scan procedure. The exit reads as a body that
// broke off (brokenText), as when it ends a wait.
JivMfpMessage* JivMfpClinet::bodyStopped(jivcomm::ExchangeClock& clock, qint64 received, const QString& brokenText,
                                         bool asked)
{
    const QString why = clock.stopText();
    if (!asked)
        JLOG_WARN("body no request asked for read no further ({}), {} bytes dropped", why, received);
    else
        JLOG_ERROR("{}, {} bytes of the file dropped", why, received);
    m_streamStop = clock.stop();
    return failedTransfer(m_streamStop == jivcomm::StreamStop::Exit ? brokenText : why);
}

JivMfpMessage* JivMfpClinet::readGeneral(ReadMode mode, jivcomm::ExchangeClock& clock, quint16 requestType)
{
    const bool onlyRead = mode == ReadMode::OnlyRead;
    if (!onlyRead)
        JLOG_INFO("start read data");
    const QString brokeOff = onlyRead ? QStringLiteral("net wait for data ready return flase")
                                      : QStringLiteral("common scan net wait for data ready return flase");

    jivcomm::ClockedParser parser(clock, kMaxFrameLength);
    jivcomm::TmpFile sink(m_savePath, &m_saveFailure, m_holdFiles);
    jivcomm::FrameLoop loop(jivcomm::FrameLoop::Ending::Answer, *m_transport, clock, parser);
    // the read-only exchange never waits before its first read; a USB handle never inside a body
    loop.setWaits(!onlyRead, !m_winUsbHandleFlag);
    loop.setFileAsked(bodyAsked(requestType, kJivFrameFileData));
    if (m_winUsbHandleFlag) {
        loop.setBodyWant([&clock](qint64 want) {
            if (clock.mayLog()) {
                JLOG_INFO("rs4 usb need read {}", want);
                if (want <= kWinUsbPiece)
                    qDebug() << "win usb read last data";
            }
            return qMin(want, kWinUsbPiece);
        });
    }

    JivMfpMessage* reply = nullptr;
    bool asked = false;    // the frame's body is the file the request asked for
    bool keepBody = false; // the body of the frame goes to the save folder
    const auto handle = [&](JivFrameParser::Event ev, const char*& p, qint64& left) {
        switch (ev) {
        case JivFrameParser::HeaderReady: {
            m_frameTypeRead = parser.frameType();
            if (parser.bodyLength() == 0)
                return true;
            asked = bodyAsked(requestType, parser.frameType());
            // the Q5700 reception of the file asked for; any other body is
            // one frame's, read and dropped like every family's
            if (m_deviceType == 2 && asked) {
                const bool keep = bodyKept(clock, asked, parser.frameType(), parser.bodyLength());
                reply = jivcomm::Q5700Stream(*this, clock, keep)
                            .readFirstFile(onlyRead, parser, QByteArray(p, int(left)));
                left = 0;
                return false;
            }
            keepBody = bodyKept(clock, asked, parser.frameType(), parser.bodyLength());
            if (!keepBody)
                return true;
            if (clock.mayLog())
                JLOG_WARN("file len is {}", parser.bodyLength());
            if (clock.mayLog())
                JLOG_INFO("start get file data");
            return sink.open();
        }
        case JivFrameParser::BodyPiece:
            if (!keepBody)
                return true;
            if (!sink.write(parser.bodyPiece(), parser.bodyPieceSize(), parser.dataSendType() == 1)) {
                reply = failedTransfer(QStringLiteral("save file fail"));
                return false;
            }
            if (parser.bodyRemaining() > 0)
                return true;
            if (!sink.finish()) {
                reply = failedTransfer(QStringLiteral("save file fail"));
                return false;
            }
            if (clock.mayLog()) {
                if (onlyRead) {
                    qDebug() << "RequestOnlyRead get file finish....";
                } else {
                    qDebug() << "get file finish....";
                    JLOG_INFO("get file finish....");
                }
                qDebug() << (onlyRead ? "data size is  " : "data size is ") << parser.bodyLength();
                qDebug() << "get end state";
            }
            return true;
        case JivFrameParser::FrameBroken:
            JLOG_ERROR("reply frame of type {:#06x}, length {} dropped: {}", parser.frameType(),
                       parser.totalLength(), parser.lastError());
            return false;
        case JivFrameParser::FrameDone:
            reply = new JivMfpMessage(quint16(parser.frameType() + kJivReplyBit), parser.jsonText());
            if (clock.mayLog())
                qDebug().noquote() << "recv: cmdType=" << reply->msgType << ",json=" << JivTrace::json(reply->json);
            if (keepBody)
                storeReceivedFile(sink, reply, !onlyRead);
            return false;
        default:
            return true;
        }
    };

    switch (loop.run(handle)) {
    case jivcomm::FrameLoop::End::Reader:
        return reply;
    case jivcomm::FrameLoop::End::Expired:
        JLOG_ERROR("reply not complete within {} ms, read stopped in step {}", clock.timeOutMs(), int(parser.step()));
        return parser.step() == JivFrameParser::StepBody ? failedTransfer(brokeOff) : nullptr;
    case jivcomm::FrameLoop::End::Stopped:
        return bodyStopped(clock, parser.bodyLength() - parser.bodyRemaining(),
                           m_winUsbHandleFlag ? QStringLiteral("get file from server not finish") : brokeOff, asked);
    default:
        break;
    }
    // the link fell silent
    if (parser.step() == JivFrameParser::StepBody) {
        if (m_winUsbHandleFlag) {
            qDebug() << "get file fail exit....";
        } else if (onlyRead) {
            JLOG_INFO("scan {}", brokeOff);
        } else {
            JLOG_INFO("{}", brokeOff);
        }
        JLOG_ERROR("file body broke off, {} bytes missing", parser.bodyRemaining());
        return failedTransfer(m_winUsbHandleFlag ? QStringLiteral("get file from server not finish") : brokeOff);
    }
    if (!onlyRead && parser.step() == JivFrameParser::StepMagic)
        JLOG_WARN("net read ret null");
    if (loop.anyRead())
        JLOG_ERROR("reply frame incomplete, read stopped in step {}", int(parser.step()));
    return nullptr;
}
