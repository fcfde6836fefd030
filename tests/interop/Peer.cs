// The BinaryFormatter side of the interop tests and benchmarks: one program, built twice, once
// with the serializer's own test records (SerializerCases) and once, with GAME_RECORDS defined,
// with the game's records (GameCases). The two sets share type names, as the files do, so each
// build holds one set.
//   write DIR             write every case with BinaryFormatter into DIR/<case>.bin
//   check CASE FILE       read FILE with BinaryFormatter and compare it field by field with CASE
//   same FILE1 FILE2      read both files and compare them field by field
//   story FILE            (game records) read a level-data FILE, print its group and level counts
//   groups FILE           (game records) read a level-data FILE, print a line per group: its id,
//                         name, level count and the levels' ids and spawn colours
//   bench FILE LEVELS N   (serializer records) time N reads and N writes of a progress record
//                         with LEVELS results
using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
#if GAME_RECORDS
using Cases = GameCases;
#else
using Cases = SerializerCases;
#endif

public static class Peer {
    static object ReadFile(string path) {
        using (var s = File.OpenRead(path)) return new BinaryFormatter().Deserialize(s);
    }

    static void WriteFile(string path, object o) {
        using (var s = File.Create(path)) new BinaryFormatter().Serialize(s, o);
    }

    public static int Main(string[] args) {
        try {
            switch (args[0]) {
                case "write":
                    foreach (var name in Cases.NAMES) WriteFile(Path.Combine(args[1], name + ".bin"), Cases.Build(name));
                    return 0;
                case "check": {
                    object got = ReadFile(args[2]);
                    string diff = Compare(Cases.Build(args[1]), got, "root") ?? Cases.CheckSharing(args[1], got);
                    if (diff != null) { Console.Error.WriteLine("difference: " + diff); return 1; }
                    return 0;
                }
                case "same": {
                    object a = ReadFile(args[1]);
                    object b = ReadFile(args[2]);
                    string diff = Compare(a, b, "root");
                    if (diff != null) { Console.Error.WriteLine("difference: " + diff); return 1; }
                    return 0;
                }
#if GAME_RECORDS
                case "story": {
                    var groups = (List<LevelGroup>)ReadFile(args[1]);
                    int levels = 0;
                    foreach (var g in groups) levels += g.levels.Count;
                    Console.WriteLine(groups.Count + " " + levels);
                    return 0;
                }
                case "groups": {
                    var groups = (List<LevelGroup>)ReadFile(args[1]);
                    var text = new System.Text.StringBuilder();
                    foreach (var g in groups) {
                        text.Append(g.GroupId).Append('|').Append(g.GroupName).Append('|').Append(g.levels.Count);
                        foreach (var l in g.levels) {
                            text.Append('|').Append(l.LevelId).Append(':');
                            text.Append(string.Join(",", Array.ConvertAll(l.validSpawnColors, c => c.ToString())));
                        }
                        text.Append('\n');
                    }
                    // UTF-8 whatever the locale, so the names compare byte for byte.
                    var stdout = Console.OpenStandardOutput();
                    var bytes = new System.Text.UTF8Encoding(false).GetBytes(text.ToString());
                    stdout.Write(bytes, 0, bytes.Length);
                    return 0;
                }
#else
                case "bench":
                    return Bench(args[1], int.Parse(args[2]), int.Parse(args[3]));
#endif
            }
        } catch (Exception e) {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 2;
        }
        Console.Error.WriteLine("unknown command");
        return 2;
    }

#if !GAME_RECORDS
    static int Bench(string path, int levels, int n) {
        var p = SerializerCases.MakeBigProgress(levels);
        WriteFile(path, p);
        byte[] bytes = File.ReadAllBytes(path);
        var f = new BinaryFormatter();
        for (int i = 0; i < n / 10 + 1; ++i) { f.Deserialize(new MemoryStream(bytes)); f.Serialize(new MemoryStream(), p); }
        var sw = Stopwatch.StartNew();
        for (int i = 0; i < n; ++i) f.Deserialize(new MemoryStream(bytes));
        double read = sw.Elapsed.TotalMilliseconds * 1e6 / n;
        sw.Restart();
        for (int i = 0; i < n; ++i) { var m = new MemoryStream(); f.Serialize(m, p); }
        double write = sw.Elapsed.TotalMilliseconds * 1e6 / n;
        Console.WriteLine("{0} {1:F0} {2:F0}", bytes.Length, read, write);
        return 0;
    }
#endif

    static IEnumerable<FieldInfo> Fields(Type t) {
        for (; t != null && t != typeof(object); t = t.BaseType)
            foreach (var f in t.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
                if (!f.IsNotSerialized) yield return f;
    }

    // The first difference between two graphs, or null. Floats compare bit for bit, date-times
    // by ticks and kind, maps in enumeration order, sets as sets.
    public static string Compare(object a, object b, string path) {
        if (a == null || b == null) return (a == null && b == null) ? null : path + ": " + Show(a) + " vs " + Show(b);
        Type t = a.GetType();
        if (t != b.GetType()) return path + ": type " + t + " vs " + b.GetType();
        if (a is float) return BitConverter.DoubleToInt64Bits((float)a) == BitConverter.DoubleToInt64Bits((float)b) ? null : path + ": " + a + " vs " + b;
        if (a is double) return BitConverter.DoubleToInt64Bits((double)a) == BitConverter.DoubleToInt64Bits((double)b) ? null : path + ": " + a + " vs " + b;
        if (a is DateTime) {
            var x = (DateTime)a; var y = (DateTime)b;
            return x.Ticks == y.Ticks && x.Kind == y.Kind ? null : path + ": " + x.Ticks + "/" + x.Kind + " vs " + y.Ticks + "/" + y.Kind;
        }
        if (a is decimal) return a.ToString() == b.ToString() ? null : path + ": " + a + " vs " + b;
        if (t.IsPrimitive || t.IsEnum || a is string || a is Guid || a is TimeSpan) return a.Equals(b) ? null : path + ": " + a + " vs " + b;
        if (t.IsGenericType && t.GetGenericTypeDefinition() == typeof(HashSet<>)) {
            var x = new List<object>(); foreach (var e in (IEnumerable)a) x.Add(e);
            var y = new List<object>(); foreach (var e in (IEnumerable)b) y.Add(e);
            if (x.Count != y.Count) return path + ": set of " + x.Count + " vs " + y.Count;
            foreach (var e in x) if (!y.Contains(e)) return path + ": set lacks " + e;
            return null;
        }
        if (a is IDictionary) {
            var x = new List<DictionaryEntry>(); foreach (DictionaryEntry e in (IDictionary)a) x.Add(e);
            var y = new List<DictionaryEntry>(); foreach (DictionaryEntry e in (IDictionary)b) y.Add(e);
            if (x.Count != y.Count) return path + ": map of " + x.Count + " vs " + y.Count;
            for (int i = 0; i < x.Count; ++i) {
                string d = Compare(x[i].Key, y[i].Key, path + ".key[" + i + "]") ?? Compare(x[i].Value, y[i].Value, path + "[" + x[i].Key + "]");
                if (d != null) return d;
            }
            return null;
        }
        if (a is IList) {
            var x = (IList)a; var y = (IList)b;
            if (x.Count != y.Count) return path + ": list of " + x.Count + " vs " + y.Count;
            for (int i = 0; i < x.Count; ++i) {
                string d = Compare(x[i], y[i], path + "[" + i + "]");
                if (d != null) return d;
            }
            return null;
        }
        foreach (var f in Fields(t)) {
            string d = Compare(f.GetValue(a), f.GetValue(b), path + "." + f.Name);
            if (d != null) return d;
        }
        return null;
    }

    static string Show(object o) { return o == null ? "null" : o.ToString(); }
}
