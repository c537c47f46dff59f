#include "app/shell/help.h"

namespace app {

std::string helpText(const std::filesystem::path& defaultResources) {
    // The per-user folders are named, not looked up: asking SDL for them would
    // create them, and --help must leave no trace.
    return R"(
Exit codes:
  0  the run ended normally (window closed, script finished, quit, SIGINT or SIGTERM)
  1  the platform could not start (no display, no renderer)
  2  the command line, the script or the resource folder is unusable (the message says which)

Default folders:
  resources   )" + defaultResources.string() +
           R"(
  documents   $XDG_DATA_HOME/colouring-book/documents/ (usually ~/.local/share/colouring-book/documents/)
  cache       $XDG_DATA_HOME/colouring-book/cache/
  temp        $XDG_DATA_HOME/colouring-book/temp/
  settings    settings.json in the resource folder

Content units:
  Scenes are laid out in content units, not pixels. The short side of the screen is
  320 units when the screen is 3:2 or wider, else the long side is 480 units; the
  other side follows the aspect ratio. So 1136x640 gives 568x320 units, 960x640
  gives 480x320 and 2048x1536 gives 480x360. The screen must be landscape.
)";
}

}  // namespace app
