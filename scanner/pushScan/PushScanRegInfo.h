#pragma once
// The registration a heartbeat carries: this client's host name, MAC address
// and push-scan port, as one compact JSON object of three strings.

#include <QString>

class PushScanRegInfo
{
public:
    // Fields from a JSON object text; all empty when the text is not one.
    explicit PushScanRegInfo(const QString& json);

    // {"DeviceName":"…","Mac":"…","PushFilePort":"…"}, no white space.
    QString toJson() const;

    QString DeviceName;
    QString Mac;
    QString PushFilePort;
};
