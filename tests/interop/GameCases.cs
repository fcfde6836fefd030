// The same records as tests/progress/ProgressSamples.h and InteropTest.cpp build in C++.
using System;
using System.Collections.Generic;
using C = CubeScript.CubeColor;

public static class GameCases {
    public static readonly string[] NAMES = { "gamestate", "gamestate-new", "economy", "savestate", "leveldata" };

    public static object Build(string name) {
        switch (name) {
            case "gamestate": return FullGameState();
            case "gamestate-new": return NewGame();
            case "economy": return FullEconomy();
            case "savestate": return new SaveState { gameState = FullGameState(), EconomyState = FullEconomy() };
            case "leveldata": return Levels();
        }
        throw new ArgumentException("no case " + name);
    }

    static GameState.LevelStats Stats(LevelInterface.Type t, int num, int stars, int score, float remaining, float used,
                                      LevelInterface.SuckerLayout layout, int attempts) {
        return new GameState.LevelStats { levelType = t, levelNum = num, stars = stars, highScore = score, timeRemaining = remaining,
                                          timeUsed = used, suckerLayout = layout, numAttempts = attempts };
    }

    public static GameState FullGameState() {
        var s = new GameState { storyLevel = 23, curMusicVolume = 0.25f, curGameVolume = 0.75f };
        s.levelStats.Add(4, Stats(LevelInterface.Type.Story, 4, 3, 410, 61.5f, 58.5f, LevelInterface.SuckerLayout.SIX, 2));
        s.levelStats.Add(22, Stats(LevelInterface.Type.Story, 22, 0, 0, 0, 0, LevelInterface.SuckerLayout.SIX, 5));
        s.nonStoryLevelStats.Add("SurvivorFOUR", Stats(LevelInterface.Type.Survivor, 0, 1, 1200, 0, 95.25f, LevelInterface.SuckerLayout.FOUR, 3));
        s.nonStoryLevelStats.Add("TimeAttackTHREE_L", Stats(LevelInterface.Type.TimeAttack, 0, 2, 640, 0.5f, 119.5f, LevelInterface.SuckerLayout.THREE_L, 1));
        s.tutorialState.Add("INITIAL_SUCK", new GameState.TutorialState { state = GameState.TutorialState.State.COMPLETED, stage = 3 });
        s.tutorialState.Add("GREY_BLOCKS", new GameState.TutorialState { state = GameState.TutorialState.State.VISIBLE, stage = 1 });
        s.graphicsQualityLevel = GameState.GraphicsQualityLevel.LOW;
        s.savedLevelData = "levels7.ld";
        s.rewardData = "rewards7.rd";
        s.challengeData = "challenges7.cd";
        s.declinedSignIn = true;
        s.announcementsSeen.Add("spring-sale");
        s.announcementsSeen.Add("\u00DCnic\u00F8de \u2713");
        var gold = new GoldReward(100);
        var m = new DailyChallengeManager { dailychallenges = new List<DailyChallenge>() };
        m.dailychallenges.Add(new BlockChallenge { difficulty = DailyChallenge.Difficulty.MEDIUM, color = C.BLUE, isPowered = true, number = 100,
                                                   progress = 40, reward = gold, ProgressDisplayed = 0.25f });
        m.dailychallenges.Add(new ScoreChallenge { difficulty = DailyChallenge.Difficulty.EASY, number = 500, progress = 500,
                                                   reward = new PowerupReward(PowerUps.ID.BONUS_TIME_15, 1),
                                                   state = DailyChallenge.State.EARNED, ProgressDisplayed = 1.0f });
        m.dailychallenges.Add(new BlockChallenge { difficulty = DailyChallenge.Difficulty.MEDIUM, color = C.GREY, isPowered = false, number = 400,
                                                   reward = gold, state = DailyChallenge.State.LOCKED });
        m.lastLogin = new DateTime(638515584000000000, DateTimeKind.Unspecified);
        m.loginStreak = 4;
        m.AcceptedDailyReward = true;
        s.dailyChallengeManager = m;
        s.Stamp = new DateTime(638515717271234567, DateTimeKind.Local);
        return s;
    }

    // What a first start writes: volumes from the configuration defaults, a manager without a day.
    public static GameState NewGame() {
        return new GameState { curMusicVolume = 0.4f, curGameVolume = 0.4f, dailyChallengeManager = new DailyChallengeManager() };
    }

    public static PlayerEconomyState FullEconomy() {
        var stash = new Dictionary<string, int>();
        stash.Add("bonustime15", 3); stash.Add("powered50", 1);
        var unlocks = new Dictionary<string, bool>();
        foreach (var id in new[] { "levelGroup0", "Survivor6", "TimeAttack6", "TimeChallenge6", "levelGroup1" }) unlocks.Add(id, true);
        unlocks.Add("Survivor4", false);
        return new PlayerEconomyState(1234, stash, unlocks, new DateTime(638515717300000000, DateTimeKind.Local));
    }

    // Two groups: a hand-placed level sharing its point maps, a generated one with its own, and a
    // level whose id is not its story number.
    public static List<LevelGroup> Levels() {
        var l0 = new LevelImpl { validSpawnColors = new[] { C.BLUE, C.RED, C.YELLOW }, startText = "Clear the marked blocks to win.",
                                 spawnLocation = LevelInterface.SpawnLocation.CENTER, LevelId = 0 };
        l0.winLoseConditions = new WinLoseConditions { timeLimitSeconds = 120 };
        l0.winLoseConditions.startingBlocks.Add(new StartingBlock { guid = new Guid("01234567-89ab-cdef-0123-456789abcdef"), x = 8, y = 0,
                                                                    color = C.BLUE, requiredForLevelWin = true });
        l0.winLoseConditions.startingBlocks.Add(new StartingBlock { guid = new Guid("fedcba98-7654-3210-fedc-ba9876543210"), x = 0, y = 1,
                                                                    color = C.RED });
        l0.twoStarConditions = new WinLoseConditions { timeUsedLimit = 30 };
        l0.tutorialEntries.Add(TutorialFactory.Tutorial.INITIAL_SUCK);

        var l1 = new LevelImpl { validSpawnColors = new[] { C.GREY, C.BLUE, C.RED, C.YELLOW }, spawnLocation = LevelInterface.SpawnLocation.RIGHT,
                                 spawnFrequency = 1.5f, spawnInOrder = true, suckerLayout = LevelInterface.SuckerLayout.THREE_L,
                                 increaseBlockSpawnFrequencyOverTime = true, LevelId = 1 };
        l1.cubeColorToValueMap = new Dictionary<C, int>();
        l1.cubeColorToValueMap.Add(C.WHITE, 10);
        l1.winLoseConditions = new WinLoseConditions { score = 150, timeLimitSeconds = 90, clearLevel = true };
        l1.winLoseConditions.numMatches.Add(C.GREY, 5); l1.winLoseConditions.numMatches.Add(C.BLUE, 3);
        l1.winLoseConditions.numPoweredMatches.Add(C.RED, 2);
        l1.winLoseConditions.numMatchesToLose.Add(C.BLACK, 1);
        var generator = new BlockGenerator();
        generator.blockGroups.Add(new BlockGenerationGroup { startHeight = 0, height = 2, blockColors = new[] { C.BLUE, C.RED, C.YELLOW },
                                                             pattern = BlockGenerationGroup.BlockPattern.BAYER,
                                                             requiredPattern = BlockGenerationGroup.RequiredPattern.FIRST_COLOR });
        generator.blockGroups.Add(new BlockGenerationGroup { startHeight = 2, height = 3, blockColors = new[] { C.GREEN, C.ORANGE },
                                                             pattern = BlockGenerationGroup.BlockPattern.PYRAMID_STRIPED,
                                                             requiredPattern = BlockGenerationGroup.RequiredPattern.EVERY_OTHER });
        l1.winLoseConditions.Generator = generator;

        var l2 = new LevelImpl { validSpawnColors = new[] { C.WHITE }, startText = "\u00DCn\u00EFcode \u2713", LevelId = 7 };
        l2.winLoseConditions = new WinLoseConditions { score = 2147483647 };

        var g0 = new LevelGroup { GroupName = "First Steps", GroupId = "levelGroup0" };
        g0.levels.Add(l0); g0.levels.Add(l1);
        var g1 = new LevelGroup { GroupName = "Second", GroupId = "levelGroup1" };
        g1.levels.Add(l2);
        return new List<LevelGroup> { g0, g1 };
    }

    // Objects the case shares, shared again in what was read; null when they are.
    public static string CheckSharing(string name, object got) {
        GameState g = name == "gamestate" ? (GameState)got : name == "savestate" ? ((SaveState)got).gameState : null;
        if (g != null) {
            var list = g.dailyChallengeManager.dailychallenges;
            return ReferenceEquals(((BlockChallenge)list[0]).reward, ((BlockChallenge)list[2]).reward) ? null : "challenge rewards not shared";
        }
        if (name == "leveldata") {
            var l0 = ((List<LevelGroup>)got)[0].levels[0];
            return ReferenceEquals(l0.cubeColorToValueMap, l0.defaultColorToValueMap) ? null : "point maps not shared";
        }
        return null;
    }
}
