#pragma once
// The cloud copy of the whole progress (the SaveState) in one saved game of the game-services
// platform. Until cloud save joins the game, a request only asks the platform whether the
// player is signed in and logs what it was asked to do.

#include <cstdint>
#include <string_view>

namespace pigmora {

class CloudSaveManager {
  public:
    static constexpr std::string_view SAVE_NAME = "pigmora_save_game";

    static CloudSaveManager& Instance();

    // Writes the current progress to the cloud (a request, for now).
    void SaveToCloud();
    // How many copies were asked for (tests).
    int32_t Requests() const { return requests; }
    void Reset() { requests = 0; }

  private:
    int32_t requests = 0;
};

}  // namespace pigmora
