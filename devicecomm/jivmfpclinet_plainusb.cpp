// Reader of the plain-USB transport: replies arrive as USB transfers, the
// first one holding the header and the JSON text. The frame is taken by its
// lengths: a file body is written exactly, the trailer is left out of the file
// and reading stops when the frame is complete.

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"
#include "jivtmpfile.h"
#include "jivutil.h"

#include <QDebug>
#include <QtEndian>

namespace {
constexpr qint64 kUsbTransfer = 4096;

quint16 u16At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + offset);
}
} // namespace

JivMfpMessage* JivMfpClinet::readPlainUsb(ReadMode mode)
{
    const bool onlyRead = mode == ReadMode::OnlyRead;
    const bool pw3 = m_pw3Flag && !onlyRead;

    QByteArray frame = m_transport->ReadData(0);
    if (frame.isEmpty()) {
        if (!onlyRead)
            JLOG_INFO("win usb read fail");
        return nullptr;
    }
    if (!onlyRead)
        JLOG_INFO("win usb read ret size {}", frame.size());
    if (frame.size() < JivFrame::kOverhead) {
        JLOG_ERROR("usb reply of {} bytes is no frame, dropped", frame.size());
        return nullptr;
    }

    const quint32 total = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(frame.constData()) + 2);
    const quint16 type = u16At(frame, 6);
    const quint16 dataSendType = u16At(frame, 8);
    const int jsonLen = u16At(frame, 10);
    if (qint64(total) < JivFrame::kOverhead + jsonLen || qint64(total) > kMaxFrameLength) {
        JLOG_ERROR("usb reply of type {:#06x} declares length {} with json length {}, dropped", type, total, jsonLen);
        return nullptr;
    }
    const qint64 bodyLen = qint64(total) - JivFrame::kOverhead - jsonLen;
    const int headEnd = int(JivFrame::kHeaderSize) + jsonLen;

    // The JSON text may span transfers.
    while (frame.size() < headEnd) {
        const QByteArray more = m_transport->ReadData(qMin<qint64>(kUsbTransfer, headEnd - frame.size()));
        if (more.isEmpty()) {
            JLOG_ERROR("usb reply json broke off after {} of {} bytes", frame.size(), headEnd);
            return nullptr;
        }
        frame += more;
    }
    if (frame.size() > qint64(total)) {
        JLOG_WARN("usb transfer holds {} bytes past its frame, dropped", frame.size() - qint64(total));
        frame.truncate(int(total));
    }
    const QString json = JivFrame::decodeJson(frame.mid(int(JivFrame::kHeaderSize), jsonLen), dataSendType);
    // Body and trailer bytes that came with the header.
    QByteArray rest = frame.mid(headEnd);
    qint64 frameLeft = qint64(total) - frame.size();

    if (type != kJivFrameFileData) {
        while (frameLeft > 0) {
            const QByteArray more = m_transport->ReadData(qMin(kUsbTransfer, frameLeft));
            if (more.isEmpty())
                break;
            frameLeft -= more.size();
        }
        auto* reply = new JivMfpMessage(quint16(type + kJivReplyBit), json);
        qDebug().noquote() << (onlyRead ? "win usb recv: cmdType=" : "recv: cmdType=") << reply->msgType
                           << ",json=" << reply->json;
        return reply;
    }

    if (onlyRead)
        qDebug() << "win usb create file ";
    else
        JLOG_INFO("win usb start create file ");
    const QString deviceName = JivUtil::ParseJsonValue(json, QStringLiteral("FileName"));
    if (pw3) {
        qDebug() << "pw total file size is " << total;
        JLOG_INFO("pw get file info is {}", json);
        qDebug() << "pw file name is " << deviceName;
    } else {
        if (onlyRead)
            qDebug().noquote() << "get file info is " << json;
        else
            JLOG_INFO("get file info is {} ", json);
        qDebug() << "file name is " << deviceName;
    }
    const QString name = JivScanNaming::safeFileName(deviceName);
    jivcomm::TmpFile tmp(name.isEmpty() ? QString() : m_savePath);
    if (name.isEmpty() && bodyLen > 0)
        JLOG_ERROR("usb file name '{}' names no file in the save folder, body is dropped", deviceName);
    const bool opened = tmp.open();
    if (pw3)
        qDebug() << "pw write first data to file";

    // Body: exactly bodyLen bytes; what follows is the trailer.
    qint64 bodyLeft = bodyLen;
    QByteArray trailer;
    bool writeOk = true;
    auto take = [&](const QByteArray& bytes) {
        const qint64 n = qMin<qint64>(bodyLeft, bytes.size());
        if (opened && writeOk)
            writeOk = tmp.write(bytes.constData(), n);
        bodyLeft -= n;
        trailer += bytes.mid(int(n));
    };
    take(rest);
    while (bodyLeft > 0) {
        const QByteArray more = m_transport->ReadData(qMin(kUsbTransfer, bodyLeft + 2));
        if (more.isEmpty()) {
            qDebug() << "get file fail exit....";
            JLOG_ERROR("usb file body broke off, {} of {} bytes missing", bodyLeft, bodyLen);
            return new JivMfpMessage(0, QStringLiteral("get file from server not finish"));
        }
        take(more);
    }
    if (pw3)
        JLOG_INFO("pw win usb read last data");
    while (trailer.size() < 2) {
        const QByteArray more = m_transport->ReadData(2 - trailer.size());
        if (more.isEmpty())
            break;
        trailer += more;
    }
    if (trailer.size() >= 2 && u16At(trailer, 0) == JivFrame::kTrailer)
        qDebug() << "get last data size is " << trailer.toHex();
    else
        qDebug() << "last data error data is " << trailer.toHex();
    if (pw3)
        JLOG_INFO("pw win usb read data finish");

    // The body was read off the link either way, so the next exchange starts clean.
    if (!opened)
        return nullptr;
    // a reply without body (a get-file error) is returned as it came
    if (name.isEmpty() && bodyLen > 0)
        return new JivMfpMessage(0, QStringLiteral("get file name invalid"));
    if (!writeOk || !tmp.finish())
        return new JivMfpMessage(0, QStringLiteral("save file fail"));
    if (tmp.stored()) {
        const QString target = m_savePath + QLatin1Char('/') + name;
        bool removed = false;
        const bool moved = tmp.moveTo(target, &removed);
        if (!moved) {
            tmp.keep();
            JLOG_ERROR("usb file {} could not take its name, left as {}", target, tmp.path());
        }
        m_receivedFile = moved ? target : tmp.path();
    }
    if (pw3)
        JLOG_INFO("get data from usb create file finish");
    else
        qDebug() << "get data from usb create file finish";
    auto* reply = new JivMfpMessage(JIV_MSG_SCAN_GET_FILE, json);
    qDebug().noquote() << (onlyRead ? "win usb recv: cmdType=" : "recv: cmdType=") << reply->msgType << ",json="
                       << reply->json;
    return reply;
}
