#pragma once
// The level definition. Built once by the catalogue (or read from a level file) and shared by
// every attempt; play never changes it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "game/levels/LevelInterface.h"

namespace pigmora {

class LevelImpl : public LevelInterface {
  public:
    LevelImpl();

    // LevelInterface. The reads answer the stored members themselves.
    Type LevelType() const override { return levelType; }
    const ColorArrayRef& ValidSpawnColors() const override { return validSpawnColors; }
    const std::optional<std::string>& StartText() const override { return startText; }
    std::shared_ptr<pigmora::WinLoseConditions> WinLoseConditions() const override {
        return winLoseConditions;
    }
    std::shared_ptr<pigmora::WinLoseConditions> TwoStarConditions() override;
    std::shared_ptr<pigmora::WinLoseConditions> ThreeStarConditions() override;
    SpawnLocation SpawnLoc() const override { return spawnLocation; }
    float SpawnFrequency() const override { return spawnFrequency; }
    SuckerLayout Layout() const override { return suckerLayout; }
    bool IncreaseBlockSpawnFrequencyOverTime() const override {
        return increaseBlockSpawnFrequencyOverTime;
    }
    bool SpawnInOrder() const override { return spawnInOrder; }
    int32_t GetPointsForColor(CubeColor cubeColor) const override;
    const std::vector<TutorialId>& Tutorials() const override { return tutorialEntries; }
    std::string GetDisplayString() const override;
    std::string GetLevelStringId() const override;

    void SetLevelType(Type value) { levelType = value; }
    void SetValidSpawnColors(ColorArrayRef value) { validSpawnColors = std::move(value); }
    void SetStartText(std::optional<std::string> value) { startText = std::move(value); }
    void SetWinLoseConditions(std::shared_ptr<pigmora::WinLoseConditions> value) {
        winLoseConditions = std::move(value);
    }
    void SetTwoStarConditions(std::shared_ptr<pigmora::WinLoseConditions> value) {
        twoStarConditions = std::move(value);
    }
    void SetThreeStarConditions(std::shared_ptr<pigmora::WinLoseConditions> value) {
        threeStarConditions = std::move(value);
    }
    void SetSpawnLocation(SpawnLocation value) { spawnLocation = value; }
    void SetSpawnFrequency(float spawnFrequencySeconds) { spawnFrequency = spawnFrequencySeconds; }
    void SetSpawnInOrder(bool value) { spawnInOrder = value; }
    void SetSuckerLayout(SuckerLayout layout) { suckerLayout = layout; }
    void SetIncreaseBlockSpawnFrequencyOverTime(bool value) {
        increaseBlockSpawnFrequencyOverTime = value;
    }
    void SetCubeColorToValueMap(ColorMapRef value) { cubeColorToValueMap = std::move(value); }
    void AddTutorial(TutorialId tutorial) { tutorialEntries.push_back(tutorial); }
    int32_t LevelId() const { return levelId; }
    void SetLevelId(int32_t id) { levelId = id; }

    // Prepares the definition for play, each time the level is chosen: generates the starting
    // blocks once, and picks the default start text when the level has none of its own.
    void InitializeForGame();
    void SetDefaultStartText();

    // Whether the definition can be played: at least one spawn colour, requirements present,
    // every starting-block palette usable by its pattern.
    engine::Status Validate() const;

    // Members, in declaration order of the record.
    ColorArrayRef validSpawnColors;
    std::optional<std::string> startText;
    std::shared_ptr<pigmora::WinLoseConditions> winLoseConditions;
    std::shared_ptr<pigmora::WinLoseConditions> twoStarConditions;
    std::shared_ptr<pigmora::WinLoseConditions> threeStarConditions;
    SpawnLocation spawnLocation = SpawnLocation::NORMAL;
    float spawnFrequency = 2.0f;
    bool spawnInOrder = false;
    SuckerLayout suckerLayout = SuckerLayout::SIX;
    Type levelType = Type::Story;
    bool increaseBlockSpawnFrequencyOverTime = false;
    ColorMapRef cubeColorToValueMap;
    ColorMapRef defaultColorToValueMap;
    std::vector<TutorialId> tutorialEntries;

  private:
    int32_t levelId = 0;
};

// The default points per colour, in the order the game fills it.
ColorMapRef MakeDefaultPointsMap();

}  // namespace pigmora
