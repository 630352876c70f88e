#pragma once

// The update check started by the settings window's "Check for updates".
class Updater
{
  public:
    static void checkForUpdates();
};
