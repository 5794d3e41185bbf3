#pragma once
// Test rows and records shared by the window tests: the looks a window is
// drawn in, and a device state that fills every row of the main window's
// state panel.

#include <QString>
#include <QtTest>
#include <initializer_list>

// Rows "<language> <skin> qss<no|yes>" with the columns language (QString),
// skin (int) and useQss (QString), for each language, the given skins and
// both looks.
inline void addLookRows(std::initializer_list<int> skins)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("useQss");
    for (const char* language : {"chinese", "english", "russian"})
        for (const int skin : skins)
            for (const char* useQss : {"no", "yes"})
                QTest::addRow("%s %d qss%s", language, skin, useQss) << language << skin << useQss;
}

// A state record of a four-toner device: running, two alerts, both sources,
// trays 1 to 3 with sizes of one and of two lines.
inline QString threeTraysState()
{
    return QStringLiteral("{\"DeviceState\":\"RUN\",\"DeviceError\":8704,\"PlatenSource\":\"A4\","
                          "\"FeederSource\":\"A3\",\"BwTonerVolumn\":80,\"CTonerVolumn\":60,"
                          "\"MTonerVolumn\":40,\"YTonerVolumn\":20,\"TraySelect\":7,"
                          "\"Tray1PaperSize\":\"iso-a4-white\",\"Tray2PaperSize\":\"jis-b5-white\","
                          "\"Tray3PaperSize\":\"na-letter-white\",\"Tray1CurPages\":0,"
                          "\"Tray2CurPages\":250,\"Tray3CurPages\":100}");
}
