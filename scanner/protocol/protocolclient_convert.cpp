// Conversion of delivered files through external programs.
#include "protocolclient.h"

bool protocolClient::bDoCovert1200DpiPic(const QVector<QString>& vecFiles, QString, QString, QVector<QString>& vecOut)
{
    vecOut = vecFiles;
    return !vecFiles.isEmpty();
}
QVector<QString> protocolClient::convertPdfToJpg(QString, QString) { return {}; }
int protocolClient::getPdfPages(QString) { return 0; }
void protocolClient::delFiles(QVector<QString>) {}
