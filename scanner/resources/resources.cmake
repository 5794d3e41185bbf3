# Compiled-in resources, forms and translations of korvoScanner. Included by
# scanner/CMakeLists.txt, so the generated sources belong to its targets.
find_package(Qt5 5.15 REQUIRED COMPONENTS LinguistTools)
set(KORVO_RES_DIR ${CMAKE_CURRENT_LIST_DIR})

# Forms: uic builds ui_<form>.h for each one a source includes.
set_property(TARGET korvoScannerCore PROPERTY AUTOUIC ON)
set_property(TARGET korvoScannerCore APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${KORVO_RES_DIR}/forms)

# Images (drawn by drawImages.sh and committed with their resource file) and
# the style sheets.
qt5_add_resources(KORVO_QRC_SOURCES
  ${KORVO_RES_DIR}/images/images.qrc
  ${KORVO_RES_DIR}/qss/qss.qrc)
target_sources(korvoScannerCore PRIVATE ${KORVO_QRC_SOURCES})

# Translations: lrelease makes jiv_*.qm beside the executable at every build
# where a .ts changed. scripts/update-translations refreshes the .ts files.
set(KORVO_TS_FILES
  ${KORVO_RES_DIR}/translations/jiv_Chinese.ts
  ${KORVO_RES_DIR}/translations/jiv_English.ts
  ${KORVO_RES_DIR}/translations/jiv_Russian.ts)
set_source_files_properties(${KORVO_TS_FILES} PROPERTIES OUTPUT_LOCATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
qt5_add_translation(KORVO_QM_FILES ${KORVO_TS_FILES})
add_custom_target(korvoTranslations ALL DEPENDS ${KORVO_QM_FILES})
add_dependencies(korvoScannerCore korvoTranslations)
install(FILES ${KORVO_QM_FILES} DESTINATION bin)
