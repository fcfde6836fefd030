// BinaryFormatter's side of compare.sh: reads a game file N times, then writes what it read N
// times, and prints "bytes readNs writeNs" (each the median round of five, per file).
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

public static class FileBench {
    public static int Main(string[] args) {
        if (args.Length != 2) { Console.Error.WriteLine("usage: FileBench FILE ROUNDS"); return 2; }
        byte[] bytes = File.ReadAllBytes(args[0]);
        int n = Math.Max(1, int.Parse(args[1]));
        var f = new BinaryFormatter();
        object o = f.Deserialize(new MemoryStream(bytes));
        for (int i = 0; i < Math.Max(1, n / 5); ++i) { f.Deserialize(new MemoryStream(bytes)); f.Serialize(new MemoryStream(), o); }
        var reads = new List<double>();
        var writes = new List<double>();
        for (int round = 0; round < 5; ++round) {
            var sw = Stopwatch.StartNew();
            for (int i = 0; i < n; ++i) f.Deserialize(new MemoryStream(bytes));
            reads.Add(sw.Elapsed.TotalMilliseconds * 1e6 / n);
            sw.Restart();
            for (int i = 0; i < n; ++i) f.Serialize(new MemoryStream(), o);
            writes.Add(sw.Elapsed.TotalMilliseconds * 1e6 / n);
        }
        reads.Sort();
        writes.Sort();
        Console.WriteLine("{0} {1:F0} {2:F0}", bytes.Length, reads[2], writes[2]);
        return 0;
    }
}
