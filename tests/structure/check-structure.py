#!/usr/bin/env python3
"""Checks the project's folders against its layers.

    check-structure.py includes ROOT   each file includes only its own layer and
                                       those below it; core, reduce and the
                                       driver include no toolkit or system
                                       header outside the file-access and
                                       thread modules (the compiler's
                                       intrinsics headers aside)
    check-structure.py listed ROOT     every source file is named in the
                                       CMakeLists.txt of its folder or of a
                                       folder above it, so none drops out of
                                       the build unseen

Prints one line per breach and exits with status 1 when there is any.
"""
import re
import sys
from pathlib import Path

# What the files of each product folder may include. A file belongs to the
# longest folder its path starts with; tests/, bench/ and fuzz/ may include
# anything. The packaging's tools stand beside the windowing layers.
BELOW = {
    "core": {"core"},
    "reduce": {"reduce", "core"},
    "driver": {"driver", "reduce", "core"},
    "shell": {"shell", "driver", "reduce", "core"},
    "shell/qt": {"shell/qt", "shell", "driver", "reduce", "core"},
    "shell/win32": {"shell/win32", "shell", "driver", "reduce", "core"},
    "packaging": {"packaging", "shell", "driver", "reduce", "core"},
}
UNCHECKED = ("tests", "bench", "fuzz")
SOURCE_FOLDERS = tuple(BELOW) + UNCHECKED

# The one place each of these layers talks to the system (the picture
# libraries are the file-access room's decoders; the pixel buffers ask the
# system for large pages).
SYSTEM_HEADERS_ALLOWED = {"core/FileAccess.cpp", "core/MappedSource.cpp", "core/FileReplacement.cpp", "core/PixelBuffer.cpp",
                          "core/TemporaryFileCleanup.cpp", "core/ReplacedFileRelease.cpp", "core/FileIdentity.cpp",
                          "core/ForeignPictures.cpp", "core/ForeignPicturesModule.cpp", "core/win32/ForeignPicturesWic.cpp",
                          "reduce/WorkerThreads.cpp"}
TOOLKIT_FREE = ("core", "reduce", "driver")
# The compiler's own headers of processor instructions (immintrin.h and its
# kin) call nothing of the system and may be used anywhere.
COMPILER_INTRINSICS = re.compile(r"^[a-z]*intrin\.h$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(relative):
    """The product folder a project path belongs to, or None."""
    parts = relative.split("/")
    for length in (2, 1):
        folder = "/".join(parts[:length])
        if folder in BELOW or (length == 1 and folder in UNCHECKED):
            return folder
    return None


def sources(root, suffixes):
    for folder in SOURCE_FOLDERS:
        if "/" in folder:
            continue
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in suffixes and path.is_file():
                yield path


def resolve(root, including, quote, name):
    """The project path an include names, as the compiler finds it, or None."""
    if quote == '"':
        beside = (including.parent / name).resolve()
        if beside.is_file() and beside.is_relative_to(root):
            return beside.relative_to(root).as_posix()
    candidate = root / name
    if layer_of(name) is not None and candidate.is_file():
        return Path(name).as_posix()
    return None


def check_includes(root):
    breaches = []
    for path in sources(root, {".h", ".cpp"}):
        relative = path.relative_to(root).as_posix()
        layer = layer_of(relative)
        if layer is None or layer in UNCHECKED:
            continue
        text = path.read_text(encoding="utf-8")
        for quote, name in INCLUDE.findall(text):
            target = resolve(root, path, quote, name)
            if target is not None:
                target_layer = layer_of(target)
                if target_layer not in BELOW[layer]:
                    breaches.append(f"{relative}: includes {name}, of {target_layer}/, above {layer}/")
            elif (quote == "<" and layer.split("/")[0] in TOOLKIT_FREE and relative not in SYSTEM_HEADERS_ALLOWED
                  and (name.endswith(".h") or name.startswith("Q")) and not COMPILER_INTRINSICS.match(name)):
                breaches.append(f"{relative}: includes <{name}>; {layer}/ reaches the system only through "
                                + ", ".join(sorted(SYSTEM_HEADERS_ALLOWED)))
    return breaches


def check_listed(root):
    breaches = []
    lists = {path.parent: path.read_text(encoding="utf-8") for path in root.rglob("CMakeLists.txt")
             if not any(part.startswith("build") for part in path.relative_to(root).parts)}
    for path in sources(root, {".cpp"}):
        named = False
        for folder in [path.parent, *path.parent.parents]:
            if folder in lists:
                token = re.escape(path.relative_to(folder).as_posix())
                if re.search(r'(^|[\s("])' + token + r'($|[\s)"])', lists[folder], re.M):
                    named = True
                    break
            if folder == root:
                break
        if not named:
            breaches.append(f"{path.relative_to(root).as_posix()}: named in no CMakeLists.txt of its folder or above")
    return breaches


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("includes", "listed"):
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(sys.argv[2]).resolve()
    breaches = check_includes(root) if sys.argv[1] == "includes" else check_listed(root)
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
