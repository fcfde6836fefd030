// C# classes written from the game's record definitions: the progress, economy, root, daily
// challenge, reward and level records, under their names, with their members in declaration
// order. A real BinaryFormatter writes and reads them; the game must agree with it.
using System;
using System.Collections.Generic;
using System.Runtime.Serialization;

[Serializable] public class CubeScript { public enum CubeColor { BLUE = 1, RED = 2, PURPLE = 3, YELLOW = 4, GREEN = 5, ORANGE = 6, WHITE = 7, GREY = 8, BLACK = 9 } }
[Serializable] public class PowerUps { public enum ID { NONE = 0, BONUS_TIME_15 = 1, BONUS_TIME_30 = 2, BONUS_TIME_60 = 3, POWERED_25 = 4, POWERED_50 = 5, POWERED_100 = 6 } }
[Serializable] public class TutorialFactory {
    public enum Tutorial { UNKNOWN = 0, BLACK_BLOCKS = 1, GREEN_GRAB_BLUE = 2, GREEN_SHOOT_YELLOW = 3, GREY_BLOCKS = 4, INITIAL_GRAB = 5,
        INITIAL_POWERUP = 6, INITIAL_SUCK = 7, ORANGE_GRAB_RED = 8, ORANGE_SHOOT_YELLOW = 9, PURPLE_GRAB_BLUE = 10, PURPLE_SHOOT_RED = 11,
        REQUIRED_BLOCKS = 12, SECOND_LEVEL = 13, WHITE_GRAB_RED = 14, WHITE_MATCH_ANY = 15, WHITE_POWERED = 16, WHITE_SHOOT_GREEN = 17 }
}
[Serializable] public class RewardData { public enum RewardGroup { LOW = 0, MEDIUM = 1, HIGH = 2, DAILY = 3 } }

// ---- progress ----------------------------------------------------------------------------------

[Serializable]
public class GameState {
    public enum GraphicsQualityLevel { HIGHEST = 500, HIGH = 400, MEDIUM = 300, LOW = 200, LOWEST = 100 }

    [Serializable]
    public struct LevelStats {
        public LevelInterface.Type levelType;
        public int levelNum;
        public int stars;
        public int highScore;
        public float timeRemaining;
        public float timeUsed;
        public LevelInterface.SuckerLayout suckerLayout;
        public int numAttempts;

        [OnDeserializing] void Defaults(StreamingContext c) { numAttempts = 1; }
    }

    [Serializable]
    public struct TutorialState {
        public enum State { UNKNOWN = 0, INACTIVE = 1, VISIBLE = 2, ACTIVE = 3, OBSOLETE = 4, COMPLETED = 5 }
        public State state;
        public int stage;
    }

    public int storyLevel;
    public float curMusicVolume;
    public float curGameVolume;
    public Dictionary<int, LevelStats> levelStats = new Dictionary<int, LevelStats>();
    public Dictionary<string, LevelStats> nonStoryLevelStats = new Dictionary<string, LevelStats>();
    public Dictionary<string, TutorialState> tutorialState = new Dictionary<string, TutorialState>();
    public GraphicsQualityLevel graphicsQualityLevel = GraphicsQualityLevel.HIGHEST;
    public string savedLevelData = "levelData.ld";
    public string rewardData = "rewardData.rd";
    public string challengeData = "challengeData.cd";
    public bool declinedSignIn;
    public HashSet<string> announcementsSeen = new HashSet<string>();
    public DailyChallengeManager dailyChallengeManager;
    private DateTime SaveTimeStamp = DateTime.MinValue;

    public DateTime Stamp { get { return SaveTimeStamp; } set { SaveTimeStamp = value; } }

    [OnDeserializing] void Defaults(StreamingContext c) {
        tutorialState = new Dictionary<string, TutorialState>();
        graphicsQualityLevel = GraphicsQualityLevel.HIGHEST;
        declinedSignIn = false;
    }
}

[Serializable]
public class PlayerEconomyState {
    private Dictionary<string, int> powerupStash;
    private Dictionary<string, bool> unlocksAvailable;
    private DateTime SaveTimeStamp;
    public int Gold { get; set; }

    public PlayerEconomyState(int gold, Dictionary<string, int> stash, Dictionary<string, bool> unlocks, DateTime stamp) {
        Gold = gold; powerupStash = stash; unlocksAvailable = unlocks; SaveTimeStamp = stamp;
    }
}

[Serializable]
public class SaveState {
    public GameState gameState;
    private PlayerEconomyState economyState;
    public PlayerEconomyState EconomyState { get { return economyState; } set { economyState = value; } }
}

// ---- daily challenges and rewards --------------------------------------------------------------

[Serializable] public abstract class DailyReward { }
[Serializable] public class GoldReward : DailyReward { public int goldAmount; public GoldReward(int amount) { goldAmount = amount; } }
[Serializable] public class PowerupReward : DailyReward {
    public PowerUps.ID powerupId;
    public int count;
    public PowerupReward(PowerUps.ID id, int n) { powerupId = id; count = n; }
}

[Serializable]
public abstract class DailyChallenge {
    public enum Difficulty { EASY = 0, MEDIUM = 1, HARD = 2 }
    public enum State { IN_PROGRESS = 0, EARNED = 1, LOCKED = 2 }
    public Difficulty difficulty;
    public State state = State.IN_PROGRESS;
    private float progressDisplayed;
    public float ProgressDisplayed { get { return progressDisplayed; } set { progressDisplayed = value; } }
}

[Serializable]
public class BlockChallenge : DailyChallenge {
    public CubeScript.CubeColor color;
    public bool isPowered;
    public int number;
    public int progress;
    public DailyReward reward;
}

[Serializable]
public class ScoreChallenge : DailyChallenge {
    public int number;
    public int progress;
    public DailyReward reward;
}

[Serializable]
public class DailyChallengeManager {
    public List<DailyChallenge> dailychallenges;
    public DateTime lastLogin = DateTime.MinValue;
    public int loginStreak;
    private bool acceptedDailyReward;
    public bool AcceptedDailyReward { get { return acceptedDailyReward; } set { acceptedDailyReward = value; } }
}

// ---- levels ------------------------------------------------------------------------------------

[Serializable]
public abstract class LevelInterface {
    public enum SpawnLocation { NORMAL = 0, LEFT = 1, RIGHT = 2, CENTER = 3 }
    public enum SuckerLayout { EIGHT = 0, SIX = 1, FOUR = 2, THREE_L = 3, THREE_R = 4, TWO = 5 }
    public enum Type { Story = 0, Survivor = 1, TimeChallenge = 2, TimeAttack = 3 }
}

[Serializable]
public class LevelImpl : LevelInterface {
    public CubeScript.CubeColor[] validSpawnColors;
    public string startText;
    public WinLoseConditions winLoseConditions;
    public WinLoseConditions twoStarConditions;
    public WinLoseConditions threeStarConditions;
    public SpawnLocation spawnLocation = SpawnLocation.NORMAL;
    public float spawnFrequency = 2.0f;
    public bool spawnInOrder;
    public SuckerLayout suckerLayout = SuckerLayout.SIX;
    public Type levelType = Type.Story;
    public bool increaseBlockSpawnFrequencyOverTime;
    public Dictionary<CubeScript.CubeColor, int> cubeColorToValueMap;
    public Dictionary<CubeScript.CubeColor, int> defaultColorToValueMap;
    public List<TutorialFactory.Tutorial> tutorialEntries = new List<TutorialFactory.Tutorial>();
    public int LevelId { get; set; }

    public LevelImpl() {
        defaultColorToValueMap = DefaultPoints();
        cubeColorToValueMap = defaultColorToValueMap;
    }

    public static Dictionary<CubeScript.CubeColor, int> DefaultPoints() {
        var m = new Dictionary<CubeScript.CubeColor, int>();
        m.Add(CubeScript.CubeColor.BLUE, 1); m.Add(CubeScript.CubeColor.RED, 1); m.Add(CubeScript.CubeColor.YELLOW, 1);
        m.Add(CubeScript.CubeColor.GREEN, 2); m.Add(CubeScript.CubeColor.PURPLE, 2); m.Add(CubeScript.CubeColor.ORANGE, 2);
        m.Add(CubeScript.CubeColor.WHITE, 3); m.Add(CubeScript.CubeColor.GREY, 4); m.Add(CubeScript.CubeColor.BLACK, 5);
        return m;
    }
}

[Serializable]
public class WinLoseConditions {
    public int score;
    public Dictionary<CubeScript.CubeColor, int> numMatches = new Dictionary<CubeScript.CubeColor, int>();
    public Dictionary<CubeScript.CubeColor, int> numPoweredMatches = new Dictionary<CubeScript.CubeColor, int>();
    public Dictionary<CubeScript.CubeColor, int> numMatchesToLose = new Dictionary<CubeScript.CubeColor, int>();
    public int timeLimitSeconds;
    public int timeUsedLimit;
    public bool clearLevel;
    public List<StartingBlock> startingBlocks = new List<StartingBlock>();
    private BlockGenerator blockGenerator;
    public BlockGenerator Generator { get { return blockGenerator; } set { blockGenerator = value; } }
}

[Serializable]
public class StartingBlock {
    public Guid guid = Guid.NewGuid();
    public int x;
    public int y;
    public CubeScript.CubeColor color;
    public bool requiredForLevelWin;
}

[Serializable]
public class BlockGenerationGroup {
    public enum BlockPattern { RANDOM = 0, ALTERNATING = 1, STRIPED = 2, HALF_FIRST_COLOR_ALTERNATING = 3, BAYER = 4, PYRAMID_RANDOM = 5,
        PYRAMID_ALTERNATING = 6, PYRAMID_STRIPED = 7, PYRAMID_HALF_FIRST_COLOR_ALTERNATING = 8, PYRAMID_BAYER = 9 }
    public enum RequiredPattern { ALL = 0, NONE = 1, FIRST_COLOR = 2, FIFTY_PERCENT = 3, EVERY_OTHER = 4, ALL_BUT_FIRST = 5 }
    public int startHeight;
    public int height;
    public CubeScript.CubeColor[] blockColors;
    public BlockPattern pattern;
    public RequiredPattern requiredPattern;
}

[Serializable]
public class BlockGenerator {
    public List<BlockGenerationGroup> blockGroups = new List<BlockGenerationGroup>();
}

[Serializable]
public class LevelGroup {
    public List<LevelImpl> levels = new List<LevelImpl>();
    public string GroupName { get; set; }
    public string GroupId { get; set; }
}
