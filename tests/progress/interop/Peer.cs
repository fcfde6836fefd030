// The BinaryFormatter side of the game's interop tests.
//   write DIR          write every case with BinaryFormatter into DIR/<case>.bin
//   check CASE FILE    read FILE with BinaryFormatter and compare it field by field with CASE
//   story FILE         read a level-data FILE and print its group and level counts
using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;

public static class Peer {
    static object ReadFile(string path) {
        using (var s = File.OpenRead(path)) return new BinaryFormatter().Deserialize(s);
    }

    public static int Main(string[] args) {
        try {
            switch (args[0]) {
                case "write":
                    foreach (var name in Cases.NAMES)
                        using (var s = File.Create(Path.Combine(args[1], name + ".bin"))) new BinaryFormatter().Serialize(s, Cases.Build(name));
                    return 0;
                case "check": {
                    object got = ReadFile(args[2]);
                    string diff = Compare(Cases.Build(args[1]), got, "root") ?? Cases.CheckSharing(args[1], got);
                    if (diff != null) { Console.Error.WriteLine("difference: " + diff); return 1; }
                    return 0;
                }
                case "story": {
                    var groups = (List<LevelGroup>)ReadFile(args[1]);
                    int levels = 0;
                    foreach (var g in groups) levels += g.levels.Count;
                    Console.WriteLine(groups.Count + " " + levels);
                    return 0;
                }
            }
        } catch (Exception e) {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 2;
        }
        Console.Error.WriteLine("unknown command");
        return 2;
    }

    static IEnumerable<FieldInfo> Fields(Type t) {
        for (; t != null && t != typeof(object); t = t.BaseType)
            foreach (var f in t.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
                if (!f.IsNotSerialized) yield return f;
    }

    // The first difference between two graphs, or null: floats bit for bit, date-times by ticks
    // and kind, maps and lists in order, sets as sets, records field by field (private and
    // inherited fields included).
    static string Compare(object a, object b, string path) {
        if (a == null || b == null) return (a == null && b == null) ? null : path + ": " + Show(a) + " vs " + Show(b);
        Type t = a.GetType();
        if (t != b.GetType()) return path + ": type " + t + " vs " + b.GetType();
        if (a is float) return BitConverter.DoubleToInt64Bits((float)a) == BitConverter.DoubleToInt64Bits((float)b) ? null : path + ": " + a + " vs " + b;
        if (a is DateTime) {
            var x = (DateTime)a; var y = (DateTime)b;
            return x.Ticks == y.Ticks && x.Kind == y.Kind ? null : path + ": " + x.Ticks + "/" + x.Kind + " vs " + y.Ticks + "/" + y.Kind;
        }
        if (t.IsPrimitive || t.IsEnum || a is string || a is Guid) return a.Equals(b) ? null : path + ": " + a + " vs " + b;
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
