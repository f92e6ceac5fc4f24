// Shots of the navigation drawer.

#include "models/settings.h"
#include "screenshots.h"
#include "start_up.h"

QUILVO_SHOT(drawer_open) {
  shot.openDrawer();
  shot.save("drawer_open");
}

QUILVO_SHOT(drawer_open_first_start) {
  // The sample data has already stored settings, so a first start is imitated by deleting that
  // record before the drawer opens.
  shot.env().await(shot.env().settingsBox()->deleteKey(brimlo::BoxKey(quilvo::kSettingsKey)));
  shot.openDrawer();
  shot.save("drawer_open_first_start");
}

QUILVO_SHOT(drawer_open_missing_picture) {
  // Writing under the same key replaces the sample settings with a picture path meant not to
  // exist.
  shot.env().await(shot.env().settingsBox()->put(
      brimlo::BoxKey(quilvo::kSettingsKey),
      std::make_shared<AppSettings>(std::string("/no/such/picture.png"), "Frutería Sol")));
  shot.openDrawer();
  shot.save("drawer_open_missing_picture");
}
