/* Resource ids of dialogs, controls, pictures and the icon. Included by the
 * resource script and by the user-interface code. */
#ifndef VARNOX_RES_RESOURCE_H
#define VARNOX_RES_RESOURCE_H

#define IDI_APPLICATION_ICON 5
#define IDD_ABOUTBOX 100
#define IDD_MESSAGE_DIALOG 102
#define IDD_SPLASH 131
#define IDD_TEMP_FOLDER 146

/* The pictures, resources of type PICTURE (toolkit/picture_format.h): each
 * at 100 % and at 200 %, exactly twice the size. The windows are laid out
 * for the 100 % sizes. */
#define IDP_BANNER_100 130
#define IDP_BANNER_200 230
#define IDP_SPLASH_100 133
#define IDP_SPLASH_200 233
#define BANNER_WIDTH 634
#define BANNER_HEIGHT 78
#define SPLASH_WIDTH 425
#define SPLASH_HEIGHT 208

#define IDC_MESSAGE_TEXT 1000
#define IDC_LINK 1001
#define IDC_VERSION_LINE 1001
#define IDC_NOTICE_LINE 1002
#define IDC_TITLE 1003
#define IDC_TEMP_FOLDER 1005
#define IDC_SPLASH_PICTURE 1006
#define IDC_SPLASH_PROGRESS 1007
#define IDC_BANNER 1008
#define IDC_SEPARATOR 1009
#define IDC_TEMP_FOLDER_LABEL 1010
#define IDC_TEMP_FOLDER_EXAMPLE 1011

#define IDM_ABOUTBOX 16

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
