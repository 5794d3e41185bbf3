#pragma once

#include "jivmfpcomm_global.h"

#include <QString>
#include <QtGlobal>

enum JivMfpMsgType : quint16 {
    JIV_MSG_GET_CONFIG = 0x0004,
    JIV_MSG_GET_DEVICE_STATE = 0x0006,
    JIV_MSG_HEARTBEAT = 0x0010,
    JIV_MSG_COPY_START = 0x0100,
    JIV_MSG_COPY_SCAN_END = 0x0102,
    JIV_MSG_COPY_CONTINUE = 0x0103,
    JIV_MSG_COPY_CANCEL = 0x0104,
    JIV_MSG_PRINT_START = 0x0200,
    JIV_MSG_PRINT_QUERY_STATE = 0x0201,
    JIV_MSG_SCAN_START = 0x0300,
    JIV_MSG_SCAN_QUERY_STATE = 0x0301,
    JIV_MSG_SCAN_END = 0x0302,
    JIV_MSG_SCAN_CONTINUE = 0x0303,
    JIV_MSG_SCAN_CANCEL = 0x0304,
    JIV_MSG_SCAN_GET_FILE = 0x0305,
    JIV_MSG_PUSH_FILE = 0x0308,
    JIV_MSG_Q5700_LAST_FILE = 0x0309,
};

// Frame types as they travel on the wire (replies carry bit 15).
constexpr quint16 kJivReplyBit = 0x8000;
constexpr quint16 kJivFrameFileData = 0x8305;
constexpr quint16 kJivFrameQ5700More = 0x8308;
constexpr quint16 kJivFrameQ5700Last = 0x8309;

struct JIVMFPCOMM_EXPORT JivMfpMessage {
    quint16 msgType = 0;
    QString json;
    QString filePath;
    // Set only on a reply the library makes for a read that failed (msgType
    // 0, the reason in json). A device frame never sets it: a frame of type
    // 0x8000 reaches the caller as msgType 0 with this flag clear.
    bool readFailed = false;

    JivMfpMessage() = default;
    JivMfpMessage(quint16 type, const QString& jsonText, const QString& path = QString())
        : msgType(type), json(jsonText), filePath(path)
    {
    }

    // The reply for a read that failed, for the caller to delete.
    static JivMfpMessage* failedRead(const QString& reason)
    {
        auto* m = new JivMfpMessage(0, reason);
        m->readFailed = true;
        return m;
    }
};
