#pragma once
// The remembered-device check the device choice windows run on a worker
// thread: a remembered value (model part and address joined by "&") is
// pinged unless discovery has found its address already.

#include <QString>
#include <QStringList>
#include <QVector>

namespace rememberedCheck {

// [Devices] device1, device2 and device3 of the configuration file, empty
// values included; false (and nothing) when the file does not open.
bool readValues(QStringList* values);

// recordToAdd for one value; a record is appended to found and handed to
// the application's manual-device list. True when one was added.
bool addIfAnswers(const QString& value, QVector<QString>& found);

// addIfAnswers for every non-empty remembered value, in key order.
void checkAll(QVector<QString>& found);

// The record a remembered value adds ("net;Holmcrest.<model>.xxx;<address>"):
// empty when the value has no "&", its address is among the found network
// devices, is no dotted IPv4 address, or does not answer a ping.
QString recordToAdd(const QString& value, const QVector<QString>& found);

} // namespace rememberedCheck
