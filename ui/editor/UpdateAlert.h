#pragma once

#include "ui/editor/UpdateDialog.h"
#include "ui/kit/AlertWindow.h"

#include <functional>
#include <memory>

// The alert window of an update dialog: its title, message, icon and buttons with their result
// values and keys, the buttons shrunk.
std::unique_ptr<bma::ui::AlertWindow> makeUpdateAlert(const UpdateDialog& dialog);

// Shows the dialog modally without blocking; onResult gets the chosen button's result. The window
// deletes itself when dismissed.
void showUpdateAlert(const UpdateDialog& dialog, std::function<void(int)> onResult);
