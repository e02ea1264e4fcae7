#pragma once

#include "platform/core/MessageBox.h"

class QWidget;

namespace rz {

/// The program's real message boxes: a modal QMessageBox with the French
/// button captions. The program installs one at start-up
/// (ScopedMessageBoxHandler); tests install ScriptedMessageBoxes instead.
class WidgetMessageBoxes : public MessageBoxHandler
{
public:
    MessageButton show(const MessageRequest &request) override;

    /// The caption of a button ("Oui", "Non", "OK", "Annuler", "Abandonner", "Réessayer", "Ignorer").
    static QString caption(MessageButton button);
    /// The box's title: the request's caption, else the application's title.
    static QString title(const MessageRequest &request);
};

} // namespace rz
