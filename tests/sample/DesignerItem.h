#pragma once
// A designer's own item as the editor's runs make it: a model of another program to import, and
// the Task List's parameter lines typed into.
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace sampletest {

// A small vase of eight sides as an exporter writes it: a material library, the positions (z up)
// and texture coordinates, and quads of position/texture corners.
inline void WriteVase(const fs::path& dir)
{
    const float rings[][2] = {{0.02f, 0.0f}, {0.035f, 0.03f}, {0.03f, 0.07f}, {0.015f, 0.1f}, {0.02f, 0.12f}};
    const int ringCount = 5, sides = 8;
    std::ofstream obj(dir / "vase.obj");
    obj << "# a vase\nmtllib vase.mtl\no vase\n";
    char line[96];
    for (const auto& ring : rings)
        for (int i = 0; i < sides; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / sides;
            std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", ring[0] * std::cos(a),
                          ring[0] * std::sin(a), double(ring[1]));
            obj << line;
        }
    for (int j = 0; j < ringCount; ++j)
        for (int i = 0; i <= sides; ++i) {
            std::snprintf(line, sizeof line, "vt %.3f %.3f\n", double(i) / sides,
                          double(j) / (ringCount - 1));
            obj << line;
        }
    obj << "usemtl orange\n";
    for (int j = 0; j + 1 < ringCount; ++j)
        for (int i = 0; i < sides; ++i) {
            const int a = j * sides + i + 1, b = j * sides + (i + 1) % sides + 1;
            const int c = (j + 1) * sides + (i + 1) % sides + 1, d = (j + 1) * sides + i + 1;
            const int ta = j * (sides + 1) + i + 1, td = (j + 1) * (sides + 1) + i + 1;
            obj << "f " << a << "/" << ta << " " << b << "/" << ta + 1 << " " << c << "/" << td + 1 << " "
                << d << "/" << td << "\n";
        }
    std::ofstream(dir / "vase.mtl") << "newmtl orange\nKa 0 0 0\nKd 1.0 0.5 0.0\nKs 0 0 0\n";
}

// Script lines of frames 3 to 18: vase.obj imported, an attack point added at its foot (the hero
// takes an object from a point of its model), the model made an object, Object Properties opened.
inline std::string TheVaseImportedAndMadeAnObject()
{
    return TypedFileName(3, 1536, "command 32777   # Import Model...", "vase.obj") +
           "9 command 32784                      # View Model-List\n"
           "10 command 32809                     # Model View\n"
           "10 tree 190 select Models\\vase\n"
           "11 command 32996                     # Edit AttackPoints...\n"
           "12 control 400 1271                  # Add\n"
           "13 close 400\n"
           "14 command 32807                     # back to the world's view\n"
           "16 tree 190 rclick Models\\vase\n"
           "17 command 33009                     # Make Object From Model\n"
           "18 command 32977                     # View Object-Properties\n";
}

// Script lines that open the number dialog of the task's parameter `label` (now `shown`) in the
// Task List at `frame` and type `value` into it, Return ending it.
inline std::string TypedParameter(int frame, const std::string& label, const std::string& value)
{
    const std::string path = "Inventory Object\\" + label + " = 0";
    auto at = [&](int offset) { return std::to_string(frame + offset) + " "; };
    return at(0) + "tree 339 select " + path + "\n" + at(1) + "dialog 361 wait\n" + at(1) +
           "tree 339 dblclick " + path + "\n" + at(2) + "clickcontrol 361 1164            # Number:\n" +
           at(3) + "key BACK press\n" + at(4) + "char " + value + "\n" + at(5) + "key RETURN press\n";
}

} // namespace sampletest
