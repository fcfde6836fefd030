#pragma once
// A named group of story levels, shown as one page of the level select. Its id ("levelGroup"
// followed by its index in the story) is also its unlock id and the stem of its price key.
// Special-mode groups have no id.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pigmora {

class LevelImpl;

class LevelGroup {
  public:
    // A page of the level select holds nine levels.
    static constexpr size_t MAX_LEVELS = 9;

    std::vector<std::shared_ptr<LevelImpl>>& GetLevels() { return levels; }
    const std::vector<std::shared_ptr<LevelImpl>>& GetLevels() const { return levels; }
    // Appends the level; a tenth level is refused with the error "Too many levels".
    bool AddLevel(std::shared_ptr<LevelImpl> levelImpl);

    const std::string& GroupName() const { return groupName; }
    void SetGroupName(std::string value) { groupName = std::move(value); }
    // Empty for the special-mode groups.
    const std::string& GroupId() const { return groupId; }
    void SetGroupId(std::string value) { groupId = std::move(value); }

    // Members, in declaration order of the record.
    std::vector<std::shared_ptr<LevelImpl>> levels;

  private:
    std::string groupName;
    std::string groupId;
};

}  // namespace pigmora
