# What makes a build from scratch short: nearly all the time of compiling a
# source of this program goes to reading Qt's and the standard library's
# headers. They are read once into a precompiled header for the libraries,
# the program and the helpers, and once more, with Qt Test's, for the tests
# (REUSE_FROM: one copy each per build folder); the libraries' sources are
# compiled a few at a time
# (a unity build), so that the inline code of those headers is compiled once
# per batch rather than once per source.
#
# MERVANDES_PCH and MERVANDES_UNITY (both ON) turn either off, for example to
# check that each source still includes what it uses:
#   cmake -B build-check -DMERVANDES_PCH=OFF -DMERVANDES_UNITY=OFF

option(MERVANDES_PCH "Precompile the Qt and standard headers the sources use most" ON)
option(MERVANDES_UNITY "Compile the libraries' sources in batches (unity build)" ON)

# The headers of the core library (Qt Core and Gui, no widgets: core/ may
# not use them). The windows and the program reuse it: reading Qt Widgets'
# few headers in each of their sources costs less than a header of their
# own.
set(MERVANDES_PCH_CORE
  <QByteArray> <QChar> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QList> <QLocale> <QMap> <QObject> <QPainter> <QSaveFile> <QString>
  <QStringList> <QtGlobal>
  <algorithm> <array> <cmath> <cstring> <functional> <memory> <optional> <utility>
  <vector>)
# The tests, about forty programs of one source each, add Qt Widgets and
# Qt Test.
set(MERVANDES_PCH_TEST ${MERVANDES_PCH_CORE}
  <QAction> <QApplication> <QHeaderView> <QKeyEvent> <QMainWindow> <QMenuBar>
  <QMessageBox> <QPrinter> <QPushButton> <QTableView>
  <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

# A library or program reuses the precompiled header of `from`
# (mervandes_core or mervandes_test_pch): it must have the compile
# definitions of `from`, and may have more (clang refuses a header made with
# a definition the source lacks).
function(mervandes_reuse_pch target from)
  if(MERVANDES_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

function(mervandes_precompile target)
  if(MERVANDES_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# A library compiled in batches. Sources named in the optional SEPARATE list
# stay out of the batches (the Windows sides of core/platform/ include
# <windows.h>, whose macros, min and max among them, must not reach the
# sources after them).
function(mervandes_unity target batch)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SEPARATE")
  if(NOT MERVANDES_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  if(arg_SEPARATE)
    set_source_files_properties(${arg_SEPARATE} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
