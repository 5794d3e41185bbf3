#pragma once
// The remembered-device check the device choice windows run on a worker
// thread: a remembered value (model part and address joined by "&") is
// pinged unless discovery has found its address already.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace rememberedCheck {

// [Devices] device1, device2 and device3 of the configuration file, empty
// values included; false (and nothing) when the file does not open.
bool readValues(QStringList* values);

// The found devices as they stand, and the place a new record goes: a window
// whose list other threads touch reads and adds under its own lock.
using FoundList = std::function<QVector<QString>()>;
using AddRecord = std::function<void(const QString& record)>;

// recordToAdd for one value, checked against found() (read before the ping);
// a record is handed to add and to the application's manual-device list.
// True when one was added.
bool addIfAnswers(const QString& value, const FoundList& found, const AddRecord& add);
bool addIfAnswers(const QString& value, QVector<QString>& found);

// addIfAnswers for every non-empty remembered value, in key order.
void checkAll(const FoundList& found, const AddRecord& add);
void checkAll(QVector<QString>& found);
// checkAll against found and the records added so far: the records added.
QVector<QString> added(const QVector<QString>& found);

// The record a remembered value adds ("net;Holmcrest.<model>.xxx;<address>"):
// empty when the value has no "&", its address is among the found network
// devices, is no dotted IPv4 address, or does not answer a ping.
QString recordToAdd(const QString& value, const QVector<QString>& found);

} // namespace rememberedCheck
