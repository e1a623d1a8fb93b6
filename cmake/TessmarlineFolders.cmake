# The source folders from the bottom up and the folders each one uses
# directly (tm_folder in TessmarlineGraph.cmake). A folder may use the
# folders declared before it that it lists, and what those may use. The
# configure step checks every target's links against this and the
# layers.includes test checks every #include.
#
# Everything below app/, and exchange/ (batch conversion runs headless),
# builds without a display. The Qt backends of platform/ are a folder of
# their own: only app/ and the user-interface folders above it use them,
# and, as a backend, the tests and benchmarks.

tm_folder(platform              HEADLESS)
tm_folder(platform/qt           DISPLAY BACKEND FILES platform/qt_* USES platform)
tm_folder(resources             HEADLESS)
tm_folder(environment           HEADLESS USES resources platform)
tm_folder(geometry              HEADLESS USES environment platform)
tm_folder(entities              HEADLESS USES geometry environment platform)
tm_folder(entities/dimensions   HEADLESS USES entities)
tm_folder(raster/picture        HEADLESS USES platform)
tm_folder(raster/draw           HEADLESS USES raster/picture)
tm_folder(raster/io             HEADLESS USES raster/picture platform)
tm_folder(cr2vlib               HEADLESS USES raster/picture)
tm_folder(r2vtool               HEADLESS USES cr2vlib)
tm_folder(cleantool             HEADLESS USES cr2vlib r2vtool raster/draw raster/picture)
tm_folder(recognition           HEADLESS USES raster/picture)
tm_folder(raster/edit           HEADLESS USES raster/draw raster/io r2vtool cleantool recognition entities)
# DXF exchange: the records and text codes both directions share, then the
# output and the input, below the document so that operations and dialogs
# may use them.
tm_folder(exchange/dxf          HEADLESS USES entities/dimensions)
tm_folder(exchange/dxfout       HEADLESS USES exchange/dxf raster/edit)
tm_folder(exchange/dxfin        HEADLESS USES exchange/dxf)
# The dialogs' models, shown through a host that app/main installs.
tm_folder(dialogs/model         HEADLESS USES entities/dimensions entities geometry environment platform)
tm_folder(document              HEADLESS USES entities/dimensions raster/edit resources dialogs/model)
tm_folder(operations            HEADLESS USES document)
tm_folder(operations/select     HEADLESS USES operations)
tm_folder(operations/draw       HEADLESS USES operations)
tm_folder(operations/dimensions HEADLESS USES operations operations/select)
tm_folder(operations/transform  HEADLESS USES operations/select)
tm_folder(operations/measure    HEADLESS USES operations)
tm_folder(operations/survey     HEADLESS USES operations)
tm_folder(operations/erase      HEADLESS USES operations/select)
tm_folder(operations/endpoint   HEADLESS USES operations)
tm_folder(operations/modify     HEADLESS USES operations/select)
tm_folder(operations/polyline   HEADLESS USES operations)
tm_folder(operations/convert    HEADLESS USES operations)
tm_folder(operations/fill       HEADLESS USES operations/select)
tm_folder(operations/param      HEADLESS USES operations)
tm_folder(operations/sketch     HEADLESS USES operations)
tm_folder(operations/correct    HEADLESS USES operations)
tm_folder(operations/raster     HEADLESS USES operations)
tm_folder(operations/recognize  HEADLESS USES operations/draw)
# The DXF append's conversion of the file's entities and texts.
tm_folder(operations/dxfin      HEADLESS USES operations exchange/dxf exchange/dxfin)
# Every operation class's maker in the factory the program installs.
tm_folder(operations/program    HEADLESS USES operations/select operations/transform operations/measure operations/survey operations/draw operations/dimensions operations/erase operations/endpoint operations/modify operations/polyline operations/convert operations/fill operations/param operations/sketch operations/correct operations/raster operations/recognize operations/dxfin)
# Controls the frame's bars and the dialogs share: Qt faces over the
# headless models of dialogs/model.
tm_folder(app/controls          DISPLAY  USES dialogs/model platform/qt platform)
# The toolbar icons, drawn from the SVGs of resources/icons.
tm_folder(app/icons             DISPLAY  USES resources)
tm_folder(app/programs          DISPLAY  USES raster/io platform)
tm_folder(app                   DISPLAY  USES app/controls app/icons document operations/program resources platform/qt raster/io platform)
tm_folder(dialogs               DISPLAY  USES app platform/qt dialogs/model)
tm_folder(exchange              HEADLESS USES document exchange/dxfout exchange/dxfin)
# The program's entry ties the application shell to the exchange folder above it.
tm_folder(app/main              DISPLAY  USES app dialogs exchange)

# Benchmarks and tools: each program exercises one folder.
tm_program_folders(bench tools)
