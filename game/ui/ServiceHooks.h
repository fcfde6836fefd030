#pragma once
// What the services' start-up needs from the game above them: the current level (for the
// interstitial's rules), the announcement popup, and the block asset tables; and the view
// that covers the screen while an ad shows.

namespace pigmora {

class ServiceHooks {
  public:
    // Idempotent.
    static void Install();
};

}  // namespace pigmora
