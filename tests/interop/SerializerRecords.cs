// C# mirrors of tests/nrbf/TestRecords.h, in the shapes of the game's save and data records.
using System;
using System.Collections.Generic;

[Serializable] public class Cube { public enum Color { NONE = 0, BLUE = 1, RED = 2, PURPLE = 3, YELLOW = 4, WHITE = 7 } }
[Serializable] public class LevelKind { public enum Mode { Story = 0, Survivor = 1, TimeAttack = 3 } }

[Serializable]
public class Progress {
    public enum Quality { LOWEST = 100, HIGHEST = 500 }
    [Serializable] public struct Stats { public LevelKind.Mode mode; public int num; public int stars; public float time; public int attempts; }
    [Serializable] public struct Tutorial { public enum State { UNKNOWN = 0, ACTIVE = 3, COMPLETED = 5 } public State state; public int stage; }

    public int level;
    public float music;
    public Dictionary<int, Stats> stats = new Dictionary<int, Stats>();
    public Dictionary<string, Stats> modeStats = new Dictionary<string, Stats>();
    public Dictionary<string, Tutorial> tutorials = new Dictionary<string, Tutorial>();
    public Quality quality = Quality.HIGHEST;
    public string dataName = "levels.ld";
    public bool declined;
    public HashSet<string> seen = new HashSet<string>();
    public Manager manager;
    private DateTime SaveTimeStamp;
    public int Gold { get; set; }

    public DateTime Stamp { get { return SaveTimeStamp; } set { SaveTimeStamp = value; } }
}

[Serializable] public abstract class Reward { }
[Serializable] public class GoldReward : Reward { public int amount; public GoldReward(int a) { amount = a; } }
[Serializable] public class ItemReward : Reward { public Cube.Color item; public int count; public ItemReward(Cube.Color i, int c) { item = i; count = c; } }

[Serializable]
public abstract class Challenge {
    public Reward reward;
    public int difficulty;
    private float shown;
    public float Shown { get { return shown; } set { shown = value; } }
}
[Serializable] public class ColorChallenge : Challenge { public Cube.Color color; public int number; }
[Serializable] public class ScoreChallenge : Challenge { public int number; }

[Serializable]
public class Manager {
    public List<Challenge> challenges = new List<Challenge>();
    public DateTime lastLogin;
    public int streak;
}

[Serializable]
public class Block {
    public Guid guid;
    public int x;
    public int y;
    public Cube.Color color;
    public bool required;
}

[Serializable]
public class Level {
    public Cube.Color[] colors;
    public string text;
    public Dictionary<Cube.Color, int> values;
    public Dictionary<Cube.Color, int> defaults;
    public List<Block> blocks = new List<Block>();
    public List<Cube.Color> tutorials = new List<Cube.Color>();
    public int LevelId { get; set; }
}

[Serializable]
public class Group {
    public List<Level> levels = new List<Level>();
    public string GroupName { get; set; }
    public string GroupId { get; set; }
}

[Serializable]
public class Primitives {
    public bool b;
    public byte u8;
    public sbyte i8;
    public char c = 'a';
    public short i16;
    public ushort u16;
    public int i32;
    public uint u32;
    public long i64;
    public ulong u64;
    public float f32;
    public double f64;
    public decimal dec;
    public DateTime unspecified;
    public DateTime utc;
    public DateTime local;
    public TimeSpan span;
    public string text;
    public string nothing;
}

[Serializable]
public class Collections {
    public List<List<int>> grid = new List<List<int>>();
    public List<string> names = new List<string>(600);
    public Dictionary<string, bool> flags = new Dictionary<string, bool>();
    public Dictionary<Cube.Color, List<Reward>> rewards = new Dictionary<Cube.Color, List<Reward>>();
    public Dictionary<string, int> neverFilled = new Dictionary<string, int>();
    public Dictionary<string, int> emptied = new Dictionary<string, int>();
    public Dictionary<int, int> large = new Dictionary<int, int>();
    public HashSet<string> emptySet = new HashSet<string>();
}
