// Q5700-family file retrieval. Not available until the Q5700 stream readers
// are in place: the call fails with a record that says so.

#include "jivcommlog.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"

JivMfpGetFileResult* JivMfpClinet::ScanFileQ5700Modle(JivMfpScanStartResult*, JivMfpScanStartParam*, QVector<QString>&)
{
    JLOG_ERROR("q5700 scan is not available in this build");
    auto* r = new JivMfpGetFileResult(QString());
    r->ErrorCode = 258;
    r->Description = JivMfpErrorText(258);
    r->ErrorDetails = QStringLiteral("q5700 scan is not available in this build");
    return r;
}
