"""Checks of what the program ships: its desktop entry, metainfo and manual page
pass their validators, and the Debian package that cpack makes holds every file,
depends on Qt, passes lintian without an error, and runs from where it unpacks.

    package_checks.py desktop FILE
    package_checks.py metainfo FILE
    package_checks.py manual FILE --program PROGRAM
    package_checks.py deb --cpack CPACK --config CPackConfig.cmake --work DIR --version V
    package_checks.py lintian --work DIR
    package_checks.py render --work DIR --version V
    package_checks.py help --work DIR

deb makes the package in DIR/cpack and unpacks it into DIR/tree; lintian
checks that package, render and help use that tree. A check whose tool is not
installed exits with 77, which CTest reports as skipped."""

import argparse
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zlib

SKIP = 77
APP_ID = "io.github.dezorir.Dezorir"
PICTURE_KEYWORD = b"dezorir-picture"

# What the package must install, under its root.
EXPECTED_FILES = [
    "usr/bin/dezorir",
    "usr/share/dezorir/dezorir.hlp",
    "usr/share/applications/%s.desktop" % APP_ID,
    "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "usr/share/icons/hicolor/scalable/apps/dezorir.svg",
    "usr/share/icons/hicolor/256x256/apps/dezorir.png",
    "usr/share/pixmaps/dezorir.xpm",
    "usr/share/man/man1/dezorir.1.gz",
    "usr/share/doc/dezorir/copyright",
    "usr/share/doc/dezorir/changelog.gz",
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def need(tool):
    path = shutil.which(tool)
    if not path:
        print("%s is not installed (scripts/setup.sh installs it): check skipped" % tool)
        sys.exit(SKIP)
    return path


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def program_environment(**extra):
    """The environment of a user with no display and no help folder set, so
    that the program finds everything on its own."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DEZORIR_HELP_PATH")}
    env.update(extra)
    return env


# --- validators --------------------------------------------------------------

def lint_desktop(path):
    """desktop-file-validate prints errors, warnings and hints alike; any line
    counts, since a clean entry gets none."""
    result = run([need("desktop-file-validate"), path])
    output = (result.stdout + result.stderr).strip()
    check(result.returncode == 0 and not output, "desktop-file-validate:\n" + output)


def lint_metainfo(path):
    """appstreamcli fails on errors and warnings; infos are shown but pass, so
    they are refused here too."""
    result = run([need("appstreamcli"), "validate", "--no-net", "--explain", path])
    output = result.stdout + result.stderr
    issues = [line for line in output.splitlines() if re.match(r"^[EWI]: ", line)]
    check(result.returncode == 0 and not issues, "appstreamcli validate:\n" + output)


def lint_manual(path, program):
    """man-db's --warnings passes groff's warnings to stderr; the page is
    formatted in both a UTF-8 and a plain ASCII locale. Every option that the
    program's usage lists must be described in the page."""
    usage = run([program, "--help"], env=program_environment(), timeout=30)
    check(usage.returncode == 0, "--help exited with %d" % usage.returncode)
    with open(path, encoding="utf-8") as f:
        page = f.read()
    options = sorted(set(re.findall(r"--[a-z][a-z-]*", usage.stdout)))
    undocumented = [o for o in options if not re.search(r"^\.BI? %s\b" % re.escape(o.replace("-", "\\-")), page, re.M)]
    check(options and not undocumented, "options of --help that the manual page does not describe: %s" % undocumented)
    if shutil.which("man"):
        for locale in ("C.UTF-8", "C"):
            env = dict(os.environ, LC_ALL=locale, MANWIDTH="80", MAN_KEEP_FORMATTING="")
            result = run(["man", "--warnings", "-l", path], env=env)
            check(result.returncode == 0 and not result.stderr.strip(),
                  "man --warnings (%s):\n%s" % (locale, result.stderr))
            check("DEZORIR(1)" in result.stdout, "man did not format the page:\n" + result.stdout[:500])
    else:
        result = run([need("groff"), "-man", "-ww", "-z", path])
        check(result.returncode == 0 and not result.stderr.strip(), "groff -ww:\n" + result.stderr)


# --- the package -------------------------------------------------------------

def png_size_and_texts(path):
    """The width, height and text chunks (keyword: text) of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    check(data.startswith(b"\x89PNG\r\n\x1a\n"), "%s is not a PNG file" % path)
    pos, size, texts = 8, None, {}
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind in (b"tEXt", b"zTXt", b"iTXt"):
            keyword, _, rest = body.partition(b"\0")
            if kind == b"zTXt":
                rest = zlib.decompress(rest[1:])
            elif kind == b"iTXt":
                compressed = rest[0] == 1
                rest = rest[2:].split(b"\0", 2)[2]
                rest = zlib.decompress(rest) if compressed else rest
            texts[keyword] = rest.decode("utf-8")
    check(size is not None, "%s has no IHDR chunk" % path)
    return size, texts


def read_desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                entry[key] = value
    return entry


def control_fields(deb):
    result = run(["dpkg-deb", "-f", deb])
    check(result.returncode == 0, "dpkg-deb -f failed:\n" + result.stderr)
    fields, key = {}, None
    for line in result.stdout.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def check_fields(fields, version):
    check(fields.get("Package") == "dezorir", "Package is %r" % fields.get("Package"))
    check(fields.get("Version") == version, "Version is %r, the project's is %s" % (fields.get("Version"), version))
    check(fields.get("Section") in ("science", "graphics"), "Section is %r" % fields.get("Section"))
    check(re.fullmatch(r".+ <[^<>@ ]+@[^<>@ ]+>", fields.get("Maintainer", "")),
          "Maintainer %r is not \"Name <address>\"" % fields.get("Maintainer"))
    check("\n" in fields.get("Description", ""), "the Description has no long text")
    depends = [d.strip().split(" ")[0] for d in fields.get("Depends", "").split(",")]
    qt = [d for d in depends if d.startswith("libqt6")]
    check(qt, "Depends names no Qt 6 package: %r (was dpkg-shlibdeps run?)" % fields.get("Depends"))
    check("fonts-liberation2" in depends, "Depends lacks the labels' font: %r" % fields.get("Depends"))


def check_tree(tree, version):
    present = set()
    for folder, _, files in os.walk(tree):
        for name in files:
            present.add(os.path.relpath(os.path.join(folder, name), tree))
    missing = [f for f in EXPECTED_FILES if f not in present]
    check(not missing, "missing from the package: %s\nit holds: %s" % (missing, sorted(present)))
    stray = sorted(f for f in present if not f.startswith("usr/"))
    check(not stray, "installed outside /usr: %s" % stray)
    for name in EXPECTED_FILES:
        check(os.path.getsize(os.path.join(tree, name)) > 0, "%s is empty" % name)
    check(os.access(os.path.join(tree, "usr/bin/dezorir"), os.X_OK), "usr/bin/dezorir is not executable")

    with gzip.open(os.path.join(tree, "usr/share/man/man1/dezorir.1.gz"), "rt", encoding="utf-8") as f:
        manual = f.read()
    check(re.search(r'^\.TH DEZORIR 1 \S+ "DEZorir %s"' % re.escape(version), manual, re.M),
          "the manual page's title line lacks the version %s" % version)
    # A release whose notes were not written would show the last one's.
    with gzip.open(os.path.join(tree, "usr/share/doc/dezorir/changelog.gz"), "rt", encoding="utf-8") as f:
        newest = f.readline()
    check(re.match(r"dezorir \(%s\) " % re.escape(version), newest),
          "the changelog's newest entry is %r, not version %s (NEWS lacks the release)" % (newest.strip(), version))

    size, _ = png_size_and_texts(os.path.join(tree, "usr/share/icons/hicolor/256x256/apps/dezorir.png"))
    check(size == (256, 256), "the 256x256 icon is %dx%d" % size)
    svg = ET.parse(os.path.join(tree, "usr/share/icons/hicolor/scalable/apps/dezorir.svg")).getroot()
    check(svg.tag == "{http://www.w3.org/2000/svg}svg", "the scalable icon is not SVG")

    # The desktop entry, the metainfo and the files they name agree.
    entry = read_desktop_entry(os.path.join(tree, "usr/share/applications/%s.desktop" % APP_ID))
    program = entry.get("Exec", "").split(" ")[0]
    check(("usr/bin/" + program) in present, "the desktop entry runs %r, which is not installed" % program)
    icon = entry.get("Icon", "")
    for place in ("usr/share/icons/hicolor/scalable/apps/%s.svg", "usr/share/icons/hicolor/256x256/apps/%s.png",
                  "usr/share/pixmaps/%s.xpm"):
        check(place % icon in present, "the desktop entry's icon %r is not at %s" % (icon, place % icon))
    component = ET.parse(os.path.join(tree, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)).getroot()
    check(component.findtext("id") == APP_ID, "the metainfo's id is %r" % component.findtext("id"))
    launchable = component.findtext("launchable[@type='desktop-id']")
    check(("usr/share/applications/%s" % launchable) in present,
          "the metainfo launches %r, which is not installed" % launchable)
    binary = component.findtext("provides/binary")
    check(("usr/bin/%s" % binary) in present, "the metainfo provides %r, which is not installed" % binary)
    release = component.find("releases/release")
    check(release is not None and release.get("version") == version,
          "the metainfo's newest release is not %s" % version)


def make_package(cpack, config, work, version):
    need("dpkg-deb")
    need("dpkg-shlibdeps")
    need("appstreamcli")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # -B keeps the package and cpack's staging out of the build folder.
    result = run([cpack, "-G", "DEB", "--config", config, "-B", os.path.join(work, "cpack")])
    check(result.returncode == 0, "cpack failed:\n" + result.stdout + result.stderr)
    debs = [f for f in os.listdir(os.path.join(work, "cpack")) if f.endswith(".deb")]
    check(len(debs) == 1, "cpack made %r" % debs)
    deb = os.path.join(work, "cpack", debs[0])
    print("package:", debs[0])
    fields = control_fields(deb)
    print("Depends:", fields.get("Depends"))
    check_fields(fields, version)
    tree = os.path.join(work, "tree")
    result = run(["dpkg-deb", "-x", deb, tree])
    check(result.returncode == 0, "dpkg-deb -x failed:\n" + result.stderr)
    check_tree(tree, version)
    # The metainfo as a software centre reads it from the tree, with the
    # desktop entry it launches.
    result = run([need("appstreamcli"), "validate-tree", "--no-net", tree])
    issues = [line for line in result.stdout.splitlines() if re.match(r"^\s*[EWI]: ", line)]
    check(result.returncode == 0 and not issues, "appstreamcli validate-tree:\n" + result.stdout + result.stderr)


def lint_package(work):
    """lintian on the package that the deb check made: no error may remain.
    Its warnings are shown but pass."""
    folder = os.path.join(work, "cpack")
    debs = [f for f in os.listdir(folder) if f.endswith(".deb")] if os.path.isdir(folder) else []
    check(len(debs) == 1, "no package in %s: the deb check makes it" % folder)
    result = run([need("lintian"), "--tag-display-limit", "0", os.path.join(folder, debs[0])], timeout=300)
    output = result.stdout + result.stderr
    print(output.strip() or "lintian reported nothing")
    errors = [line for line in output.splitlines() if line.startswith("E: ")]
    check(not errors, "lintian found errors:\n" + "\n".join(errors))
    # Exit status 1 means tags at the failing level; anything else beyond 0
    # is lintian failing to check at all.
    check(result.returncode in (0, 1), "lintian exited with %d" % result.returncode)


# --- the unpacked program ----------------------------------------------------

def unpacked_program(work):
    program = os.path.join(work, "tree", "usr", "bin", "dezorir")
    check(os.path.isfile(program), "no unpacked program at %s: the deb check makes it" % program)
    return program


def render_from_tree(work, version):
    """The program as unpacked draws a picture with no display at all."""
    program = unpacked_program(work)
    result = run([program, "--version"], env=program_environment(), timeout=30)
    check(result.returncode == 0 and result.stdout.strip() == "dezorir " + version,
          "--version printed %r (exit %d)" % (result.stdout, result.returncode))
    with tempfile.TemporaryDirectory(dir=work) as scratch:
        out = os.path.join(scratch, "out.png")
        result = run([program, "--render", out, "--size", "320x200", "--orbit", "1,1,1000"],
                     env=program_environment(), cwd=scratch, timeout=60)
        check(result.returncode == 0, "--render exited with %d:\n%s" % (result.returncode, result.stderr))
        check(os.path.isfile(out), "--render wrote no file")
        size, texts = png_size_and_texts(out)
        check(size == (320, 200), "the picture is %dx%d, not 320x200" % size)
        record = texts.get(PICTURE_KEYWORD, "")
        check(re.search(r"^orbit 1 1 \d+ 1000 \S+ \S+$", record, re.M), "the picture's record lacks the orbit:\n" + record)


def help_warnings(program, seconds):
    """Runs the viewer on Qt's offscreen platform with no help folder set and
    returns its help library complaint, if it made one within the time."""
    with tempfile.TemporaryFile(mode="w+") as err:
        viewer = subprocess.Popen([program], env=program_environment(QT_QPA_PLATFORM="offscreen"),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        try:
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline and viewer.poll() is None:
                time.sleep(0.1)
                err.seek(0)
                lines = [line for line in err.read().splitlines() if line.startswith('help library "dezorir.hlp"')]
                if lines:
                    return lines[0]
            check(viewer.poll() is None, "the viewer ended by itself with %s" % viewer.returncode)
            return None
        finally:
            viewer.kill()
            viewer.wait()


def help_from_tree(work):
    """The unpacked program finds its help library in the tree, through
    ../share/dezorir from its own folder. A copy of the tree without the
    library shows that the viewer tells when it has none, and how soon, so
    that its silence with the library is a finding."""
    program = unpacked_program(work)
    with tempfile.TemporaryDirectory(dir=work) as scratch:
        bare = os.path.join(scratch, "bin")
        os.makedirs(bare)
        shutil.copy2(program, bare)
        started = time.monotonic()
        complaint = help_warnings(os.path.join(bare, "dezorir"), 30)
        took = time.monotonic() - started
    check(complaint and "share/dezorir/dezorir.hlp: not found" in complaint,
          "without a library the viewer did not say where it looked: %r" % complaint)
    complaint = help_warnings(program, max(3.0, 3 * took))
    check(complaint is None, "the unpacked viewer did not use its help library: %s" % complaint)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["desktop", "metainfo", "manual", "deb", "lintian", "render", "help"])
    parser.add_argument("file", nargs="?")
    parser.add_argument("--program")
    parser.add_argument("--cpack")
    parser.add_argument("--config")
    parser.add_argument("--work")
    parser.add_argument("--version")
    a = parser.parse_args()
    try:
        if a.check == "desktop":
            lint_desktop(a.file)
        elif a.check == "metainfo":
            lint_metainfo(a.file)
        elif a.check == "manual":
            lint_manual(a.file, a.program)
        elif a.check == "deb":
            make_package(a.cpack, a.config, a.work, a.version)
        elif a.check == "lintian":
            lint_package(a.work)
        elif a.check == "render":
            render_from_tree(a.work, a.version)
        else:
            help_from_tree(a.work)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
