// The same graphs as tests/nrbf/TestCases.cpp, built in C#.
using System;
using System.Collections.Generic;

public static class SerializerCases {
    public const long SOME_TICKS = 638515717271234567;
    public const string UNICODE_TEXT = "Ünïcode ✓ 新";
    public static readonly string[] NAMES = { "progress", "progress-new", "levels", "primitives-max", "primitives-min", "collections", "rewards" };

    public static object Build(string name) {
        switch (name) {
            case "progress": return MakeProgress();
            case "progress-new": return new Progress { dataName = null, Gold = 100 };
            case "levels": return MakeLevels();
            case "primitives-max": return MakeMax();
            case "primitives-min": return MakeMin();
            case "collections": return MakeCollections();
            case "rewards": return MakeRewards();
        }
        throw new ArgumentException("no case " + name);
    }

    public static Progress MakeProgress() {
        var p = new Progress { level = 42, music = 0.4f };
        for (int i = 0; i < 5; ++i) p.stats.Add(i, new Progress.Stats { mode = LevelKind.Mode.Story, num = i, stars = i % 4, time = 10.5f * i, attempts = i + 1 });
        p.modeStats.Add("SurvivorEIGHT", new Progress.Stats { mode = LevelKind.Mode.Survivor, num = 0, stars = 3, time = 99.25f, attempts = 7 });
        p.modeStats.Add("TimeAttackTWO", new Progress.Stats { mode = LevelKind.Mode.TimeAttack, num = 0, stars = 1, time = 0.5f, attempts = 1 });
        p.tutorials.Add("tut_intro", new Progress.Tutorial { state = Progress.Tutorial.State.COMPLETED, stage = 4 });
        p.tutorials.Add("tut_power", new Progress.Tutorial { state = Progress.Tutorial.State.ACTIVE, stage = 1 });
        p.quality = Progress.Quality.LOWEST;
        p.dataName = "levelData_v2.ld";
        p.declined = true;
        p.seen.Add("news-1"); p.seen.Add(UNICODE_TEXT); p.seen.Add("news-3");
        var m = new Manager();
        var gold = new GoldReward(25);
        m.challenges.Add(new ColorChallenge { color = Cube.Color.BLUE, number = 10, reward = gold, difficulty = 1, Shown = 0.5f });
        m.challenges.Add(new ScoreChallenge { number = 5000, reward = new ItemReward(Cube.Color.RED, 2), difficulty = 2, Shown = 0 });
        m.challenges.Add(new ColorChallenge { color = Cube.Color.PURPLE, number = 3, reward = gold, difficulty = 0, Shown = 1.0f });
        m.lastLogin = new DateTime(SOME_TICKS, DateTimeKind.Utc);
        m.streak = 3;
        p.manager = m;
        p.Stamp = new DateTime(SOME_TICKS, DateTimeKind.Local);
        p.Gold = 1234;
        return p;
    }

    public static Progress MakeBigProgress(int levels) {
        var p = MakeProgress();
        p.stats.Clear();
        for (int i = 0; i < levels; ++i) p.stats.Add(i, new Progress.Stats { mode = LevelKind.Mode.Story, num = i, stars = i % 4, time = 3.25f * i, attempts = i % 9 + 1 });
        return p;
    }

    static List<Group> MakeLevels() {
        string text = "Match three!";
        var shared = new Dictionary<Cube.Color, int> { { Cube.Color.BLUE, 1 }, { Cube.Color.RED, 2 } };
        var groups = new List<Group> { new Group(), new Group() };
        for (int i = 0; i < 3; ++i) {
            var l = new Level { LevelId = i };
            if (i % 2 == 0) {
                l.colors = new[] { Cube.Color.BLUE, Cube.Color.RED, Cube.Color.YELLOW };
                l.values = shared;
                l.defaults = shared;
            } else {
                l.colors = new Cube.Color[0];
                l.values = new Dictionary<Cube.Color, int> { { Cube.Color.PURPLE, 5 } };
                l.defaults = new Dictionary<Cube.Color, int>();
            }
            if (i == 0) {
                l.blocks.Add(new Block { guid = new Guid("00112233-4455-6677-8899-aabbccddeeff"), x = 1, y = 2, color = Cube.Color.WHITE, required = true });
                l.blocks.Add(new Block { guid = Guid.Empty, x = 8, y = 0, color = Cube.Color.BLUE, required = false });
                l.tutorials.Add(Cube.Color.WHITE);
            }
            if (i < 2) l.text = text;
            groups[i < 2 ? 0 : 1].levels.Add(l);
        }
        groups[0].GroupName = "First steps";
        groups[0].GroupId = "levelGroup0";
        groups[1].GroupName = UNICODE_TEXT;
        return groups;
    }

    static Primitives MakeMax() {
        return new Primitives {
            b = true, u8 = 255, i8 = 127, c = '\u65B0', i16 = short.MaxValue, u16 = ushort.MaxValue,
            i32 = int.MaxValue, u32 = uint.MaxValue, i64 = long.MaxValue, u64 = ulong.MaxValue,
            f32 = float.MaxValue, f64 = double.MaxValue, dec = decimal.MaxValue,
            unspecified = DateTime.MaxValue, utc = new DateTime(636000000000000000, DateTimeKind.Utc),
            local = new DateTime(SOME_TICKS, DateTimeKind.Local), span = TimeSpan.MaxValue,
            text = UNICODE_TEXT + new string('x', 300), nothing = null
        };
    }

    static Primitives MakeMin() {
        return new Primitives {
            b = false, u8 = 0, i8 = -128, c = '\0', i16 = short.MinValue, u16 = 0, i32 = int.MinValue,
            u32 = 0, i64 = long.MinValue, u64 = 0, f32 = float.MinValue, f64 = double.Epsilon,
            dec = -12.50m, unspecified = DateTime.MinValue, utc = new DateTime(0, DateTimeKind.Utc),
            local = new DateTime(1, DateTimeKind.Local), span = TimeSpan.MinValue, text = "", nothing = null
        };
    }

    static Collections MakeCollections() {
        var c = new Collections();
        c.grid.Add(new List<int> { 1, 2, 3 }); c.grid.Add(new List<int>()); c.grid.Add(new List<int> { -7 });
        c.names.Add("alpha"); c.names.Add(null); c.names.Add(UNICODE_TEXT); c.names.Add("alpha");
        c.flags.Add("sound", true); c.flags.Add("music", false);
        var gold = new GoldReward(5);
        c.rewards.Add(Cube.Color.RED, new List<Reward> { gold, new ItemReward(Cube.Color.BLUE, 1), gold, null });
        c.rewards.Add(Cube.Color.YELLOW, new List<Reward>());
        c.emptied.Add("x", 1); c.emptied.Remove("x");
        for (int i = 0; i < 1000; ++i) c.large.Add((i * 7919) % 1000, i);
        return c;
    }

    static Dictionary<Cube.Color, List<Reward>> MakeRewards() {
        return new Dictionary<Cube.Color, List<Reward>> {
            { Cube.Color.BLUE, new List<Reward> { new GoldReward(25), new ItemReward(Cube.Color.RED, 1) } },
            { Cube.Color.RED, new List<Reward> { new GoldReward(100) } },
        };
    }

    // Sharing that value equality cannot see.
    public static string CheckSharing(string name, object o) {
        if (name == "progress") {
            var c = ((Progress)o).manager.challenges;
            if (!ReferenceEquals(c[0].reward, c[2].reward)) return "challenge rewards 0 and 2 are not one object";
            if (ReferenceEquals(c[0].reward, c[1].reward)) return "challenge rewards 0 and 1 are one object";
        }
        if (name == "levels") {
            var g = (List<Group>)o;
            if (!ReferenceEquals(g[0].levels[0].values, g[0].levels[0].defaults)) return "level 0 maps are not one object";
            if (!ReferenceEquals(g[0].levels[0].values, g[1].levels[0].values)) return "level 0 and 2 maps are not one object";
            if (ReferenceEquals(g[0].levels[1].values, g[0].levels[1].defaults)) return "level 1 maps are one object";
        }
        if (name == "collections") {
            var r = ((Collections)o).rewards[Cube.Color.RED];
            if (!ReferenceEquals(r[0], r[2])) return "rewards 0 and 2 are not one object";
        }
        return null;
    }
}
