#pragma once
// The identity card's join: the top halves of its two sides on one card,
// enlarged for 600 and 1200 dpi, made a PDF under a password when one is
// asked. Pictures and ImageMagick: run on a worker, never the GUI thread.

#include "common/outputTexts.h"

#include <QString>
#include <atomic>

namespace idCardJoin {

struct Join {
    QString first;
    QString second;
    // The card is named in folder by the one naming rule, from name.
    QString folder;
    QString name;
    // Set: the card is a held temporary of folder (it takes its name when
    // the delivery places it), else it is named at once.
    bool held = false;
    QString joined;
    int resolution = 0;
    // The card on disk is a whole picture (the enlarged one, or else the card as joined).
    bool saved = false;
    bool enlargementTried = false;
    bool enlarged = false;
    outputTexts::Why failure{outputTexts::Reason::IncompletePage};
    // A protected PDF asked: the card becomes a PDF under this password, or
    // stays a plain picture to be told as unprotected.
    QString password;
    bool unprotected = false;
};

// Joins join.first and join.second; *cancel ends the enlargement.
Join join(Join join, const std::atomic<bool>* cancel);

// Enlarges the JPEG src in place by factor ("200%"): ImageMagick writes the
// enlarged picture into the private temporary folder (dst receives its path),
// and only a whole picture of the enlarged size replaces src. False, src
// untouched and *failure set, otherwise.
bool enlargeJpeg(const QString& src, const QString& factor, const std::atomic<bool>* cancel, QString* dst,
                 outputTexts::Why* failure);

// Runs an ImageMagick program with the program's resource policy, its
// scratch files in tmp, ended once *cancel is raised; true for a clean run,
// otherwise *failure (when given) says why.
bool runMagickIn(const QString& tmp, const QString& program, const QStringList& arguments, int pages,
                 const std::atomic<bool>* cancel = nullptr, outputTexts::Why* failure = nullptr);

} // namespace idCardJoin
