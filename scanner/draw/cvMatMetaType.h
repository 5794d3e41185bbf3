#pragma once
// cv::Mat as a Qt meta-type, for signals, queued calls and QVariant.

#include <QMetaType>
#include <opencv2/core.hpp>

Q_DECLARE_METATYPE(cv::Mat)
