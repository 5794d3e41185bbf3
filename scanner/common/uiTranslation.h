#pragma once
// The windows' translation step: the file of the configured language, loaded
// into a translator that is installed only while the window re-sets its
// captions.

#include <QString>
#include <functional>

namespace uiTranslation {

// "/jiv_English.qm" for "english", "/jiv_Russian.qm" for "russian" (exact
// comparison), "/jiv_Chinese.qm" for anything else.
QString fileName(const QString& language);
// The folder of the translation files: the application directory unless a
// test or tool has set another one.
QString directory();
void setDirectory(const QString& dir); // empty: the application directory again

// Loads directory() + fileName(language) into a local translator, installs it
// (also after a failed load), runs retranslate, and removes the translator
// again. Returns whether the file loaded.
bool retranslateOnce(const QString& language, const std::function<void()>& retranslate);

} // namespace uiTranslation
