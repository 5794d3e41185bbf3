// Status and error texts of the interface language.
#include "protocolclient.h"

void protocolClient::initLanguageShow() {}
QString protocolClient::covertDescription(int errCode, QString) { return QString::number(errCode); }
