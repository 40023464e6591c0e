#pragma once

#include <QString>

// The name under which a file of the board's SD card is saved on the PC. The card's names are
// whatever bytes the board lists, so only the last path component is used, and one that could
// leave the chosen folder or that no file system takes is refused.
class CardFileName
{
public:
    // "REC_001.klr" for "/DIR/REC_001" (or "DIR\REC_001"); an empty text with the reason in
    // `reason` when the component is empty, "." or "..", or holds ':' or a control character.
    static QString local_name(const QString& card_name, QString* reason = nullptr);
    // Whether the file system of `folder` takes no name as long as `local_name`.
    static bool too_long_for(const QString& folder, const QString& local_name);
    // The card's name with control characters written as \xNN, for messages.
    static QString printable(const QString& card_name);
};
