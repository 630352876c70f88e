#include "ui/editor/Updater.h"

void Updater::checkForUpdates() {}
