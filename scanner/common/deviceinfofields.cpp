/*
 * Splits a device string once and answers later questions from its fields, with the connection
 * type deciding which position holds the address.
 */
#include "common/deviceinfofields.h"

#include "common/sharedConstants.h"

deviceInfoFields deviceInfoFields::parse(const QString& info)
{
    deviceInfoFields f;
    f.text = info;
    f.fields = info.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    return f;
}

bool deviceInfoFields::isNet() const
{
    return connectType() == connectTypeNet;
}

QString deviceInfoFields::address() const
{
    return isNet() ? field(2) : field(1);
}

QString deviceInfoFields::usbName() const
{
    return isNet() ? QString() : field(2);
}

bool deviceInfoFields::hasAddress() const
{
    // Counts fields, not their content: "net;a;" passes with an empty address.
    return fields.size() >= (isNet() ? 3 : 2);
}
