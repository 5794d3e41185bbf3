#pragma once
// Translation of a window's form captions: the translation file of the UI
// language is installed only while the captions are applied.

#include <QString>
#include <functional>

namespace uiTranslation {

// "/jiv_English.qm" for "english", "/jiv_Russian.qm" for "russian" (exact
// comparison), "/jiv_Chinese.qm" for anything else, in the application folder.
QString qmFilePath(const QString& language);

// Loads the file into a translator, installs it, runs retranslate and removes
// the translator again. Returns whether the file was loaded; without it the
// captions stay the forms' source texts.
bool retranslateWith(const QString& qmFile, const std::function<void()>& retranslate);

} // namespace uiTranslation
