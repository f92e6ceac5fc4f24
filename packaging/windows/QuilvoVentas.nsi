; The Windows installer of Quilvo Ventas, in Spanish. It installs for the
; current user only, without administrator rights, into the user's programs
; folder (%LOCALAPPDATA%\Programs), adds a Start-menu entry and, if wanted, a
; desktop shortcut, and registers its uninstaller in "Aplicaciones
; instaladas". The shop's data lives in the user's Documents folder, which
; neither the installer nor the uninstaller ever touches: the uninstaller
; removes exactly the files the installer put in place (files.nsh), so even a
; program folder chosen inside Documents loses nothing else.
;
; Neither runs while the program is open (its files are in use then, and a
; half-replaced program would not start): both ask to close it first, with
; Reintentar / Cancelar; a silent run (/S) cancels at once and ends with exit
; code 2, having changed nothing.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DDIST=<program folder> -DFILES=<files.nsh>
;          -DOUTFILE=<QuilvoVentas-0.1.0-setup.exe> QuilvoVentas.nsi
; (scripts/windows/build-installer.sh writes files.nsh from the folder.)

; A 64-bit installer for a 64-bit program (it also runs where no 32-bit
; subsystem is, as under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Quilvo Ventas"
!define PROGRAM "quilvo_ventas.exe"
!define UNINSTALLER "Desinstalar.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuilvoVentas"
; Held by every running program from its start to its end
; (app/platform/running_mutex.h); Windows drops it also after a crash.
!define RUNNING_MUTEX "Local\QuilvoVentas.Running"
!define SYNCHRONIZE 0x00100000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1034 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de ${PRODUCT}"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "LegalCopyright" "${PRODUCT}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir ${PRODUCT}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; The checks for the open program, once for the installer and once (un.) for
; the uninstaller, which NSIS keeps apart.
!macro PROGRAM_OPEN_CHECKS PREFIX WORK
; Leaves 1 on the stack while the program is open, else 0.
Function ${PREFIX}ProgramOpen
  Push $0
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${RUNNING_MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 1
  ${EndIf}
  Exch $0
FunctionEnd

; While the program is open, asks to close it: Reintentar looks again,
; Cancelar (at once in a silent run) aborts with exit code 2. Called before
; anything is changed, so an abort leaves everything as it was.
Function ${PREFIX}WaitWhileProgramOpen
  Push $0
  ${Do}
    Call ${PREFIX}ProgramOpen
    Pop $0
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} está abierto. Ciérrelo para continuar con la ${WORK}." \
      /SD IDCANCEL IDRETRY again
    SetErrorLevel 2
    Abort
  again:
  ${Loop}
  Pop $0
FunctionEnd
!macroend
!insertmacro PROGRAM_OPEN_CHECKS "" "instalación"
!insertmacro PROGRAM_OPEN_CHECKS "un." "desinstalación"

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  ; Checked again here: the program may have been opened while the pages
  ; were shown.
  Call WaitWhileProgramOpen
  ; A version already installed here first takes its own files away, so no
  ; file the new version no longer has stays behind. Its uninstaller runs in
  ; place (_?=) and only on its own file list; the data is not among them.
  ; Uninstallers that know the open-program check make it too; it passes, as
  ; this installer has just looked. Only a program opened in between makes
  ; it refuse (exit code 2, nothing removed); then the installer asks for it
  ; to be closed and retires the previous version again, instead of writing
  ; over files in use.
  IfFileExists "$INSTDIR\${UNINSTALLER}" 0 fresh
    CopyFiles /SILENT "$INSTDIR\${UNINSTALLER}" "$PLUGINSDIR\previous-uninstaller.exe"
  previous:
    ClearErrors
    ExecWait '"$PLUGINSDIR\previous-uninstaller.exe" /S /KEEPREGISTRATION _?=$INSTDIR' $1
    ${IfNot} ${Errors}
    ${AndIf} $1 = 2
      Call ProgramOpen
      Pop $1
      ${If} $1 = 1
        Call WaitWhileProgramOpen
        Goto previous
      ${EndIf}
    ${EndIf}
  fresh:
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Acceso directo en el escritorio" SecDesktop
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "El programa ${PRODUCT}. Tus datos (ventas, productos, ajustes) se guardan en tu carpeta Documentos y no se tocan."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "Un acceso directo a ${PRODUCT} en el escritorio."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  InitPluginsDir
  Call WaitWhileProgramOpen
FunctionEnd

Function un.onInit
  Call un.WaitWhileProgramOpen
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Checked again here: the program may have been opened while the
  ; confirmation page was shown.
  Call un.WaitWhileProgramOpen
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ${GetOptions} $CMDLINE "/KEEPREGISTRATION" $0
  IfErrors 0 keep
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  keep:
SectionEnd
